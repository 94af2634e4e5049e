palvero_add_test(tst_messenger_message_popup_window_app SOURCES tst_messenger_message_popup_window_app.cpp
  ../../../services/messenger/messenger_test_engine.h ../../../services/messenger/fake_windows.h)
palvero_add_test(tst_chat_message_rules SOURCES tst_chat_message_rules.cpp)
palvero_add_test(tst_chat_launcher_rules SOURCES tst_chat_launcher_rules.cpp)
palvero_add_test(tst_dm_chat_pane_view SOURCES tst_dm_chat_pane_view.cpp
  ../../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_global_chat_launcher SOURCES tst_global_chat_launcher.cpp
  ../../../services/messenger/messenger_test_engine.h)

# The chat pane with 5,000 messages; built on request, never part of the test run.
palvero_add_bench(bench_dm_chat_pane SOURCES bench_dm_chat_pane.cpp
  ../../../services/messenger/messenger_test_engine.h)
