palvero_add_test(tst_messenger_message_popup_window_app SOURCES tst_messenger_message_popup_window_app.cpp
  ../../../services/messenger/messenger_test_engine.h ../../../services/messenger/fake_windows.h)
palvero_add_test(tst_chat_message_rules SOURCES tst_chat_message_rules.cpp)
palvero_add_test(tst_chat_launcher_rules SOURCES tst_chat_launcher_rules.cpp)
