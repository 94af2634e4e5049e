palvero_add_test(tst_desktop_time_tracking SOURCES tst_desktop_time_tracking.cpp)
palvero_add_test(tst_timetracking_bookings_tab SOURCES tst_timetracking_bookings_tab.cpp)
palvero_add_test(tst_timetracking_calendars SOURCES tst_timetracking_calendars.cpp)

# The calendars' layout, paint and drag-step times; built on request, never part of the test run.
palvero_add_bench(bench_timetracking_calendars SOURCES bench_timetracking_calendars.cpp)
palvero_add_test(tst_timetracking_shift_planning_tab SOURCES tst_timetracking_shift_planning_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)

# A week of 2,000 shifts grouped and the tab rebuilt; built on request, never part of the test run.
palvero_add_bench(bench_shift_planning_tab SOURCES bench_shift_planning_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_timetracking_export_dialog SOURCES tst_timetracking_export_dialog.cpp)
