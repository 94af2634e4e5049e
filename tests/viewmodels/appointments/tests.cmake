palvero_add_test(tst_timetracking_appointments_view_model LOGIC
  SOURCES tst_timetracking_appointments_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_appointment_calendar_rules LOGIC SOURCES tst_appointment_calendar_rules.cpp)
palvero_add_test(tst_appointment_form_model LOGIC
  SOURCES tst_appointment_form_model.cpp ../../services/messenger/messenger_test_engine.h)
