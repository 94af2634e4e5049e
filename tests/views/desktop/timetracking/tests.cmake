palvero_add_test(tst_desktop_time_tracking SOURCES tst_desktop_time_tracking.cpp)
palvero_add_test(tst_timetracking_bookings_tab SOURCES tst_timetracking_bookings_tab.cpp)
palvero_add_test(tst_timetracking_shift_planning_tab SOURCES tst_timetracking_shift_planning_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
