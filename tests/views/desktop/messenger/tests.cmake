palvero_add_test(tst_messenger_message_popup_window_app SOURCES tst_messenger_message_popup_window_app.cpp
  ../../../services/messenger/messenger_test_engine.h ../../../services/messenger/fake_windows.h)
palvero_add_test(tst_chat_message_rules SOURCES tst_chat_message_rules.cpp)
palvero_add_test(tst_chat_launcher_rules SOURCES tst_chat_launcher_rules.cpp)
palvero_add_test(tst_dm_chat_pane_view SOURCES tst_dm_chat_pane_view.cpp
  ../../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_global_chat_launcher SOURCES tst_global_chat_launcher.cpp
  ../../../services/messenger/messenger_test_engine.h)

# The chat pane with 5,000 messages; built on request, never part of the test run.
add_executable(bench_dm_chat_pane EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_dm_chat_pane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../services/messenger/messenger_test_engine.h)
target_link_libraries(bench_dm_chat_pane PRIVATE palvero_test_support app_widgets)
