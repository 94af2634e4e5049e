palvero_add_test(tst_timetracking_appointments_view_model LOGIC
  SOURCES tst_timetracking_appointments_view_model.cpp ../../services/messenger/messenger_test_engine.h)
