palvero_add_test(tst_chat_launcher_view_model LOGIC
  SOURCES tst_chat_launcher_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_dm_chat_pane_view_model LOGIC
  SOURCES tst_dm_chat_pane_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_clipboard_attachments LOGIC
  SOURCES tst_clipboard_attachments.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_share_to_chat_view_model LOGIC
  SOURCES tst_share_to_chat_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_dashboard_presence_view_model LOGIC
  SOURCES tst_dashboard_presence_view_model.cpp ../../services/messenger/messenger_test_engine.h)

# The unread state's cost with many conversations; built on request, never part of the test run.
palvero_add_bench(bench_messenger_unread LOGIC SOURCES bench_messenger_unread.cpp)
