palvero_add_test(tst_appointment_reminder_state LOGIC
  SOURCES tst_appointment_reminder_state.cpp ../messenger/messenger_test_engine.h)
palvero_add_test(tst_reminder_popup_window_manager LOGIC
  SOURCES tst_reminder_popup_window_manager.cpp ../messenger/messenger_test_engine.h)
