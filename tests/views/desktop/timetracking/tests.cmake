palvero_add_test(tst_desktop_time_tracking SOURCES tst_desktop_time_tracking.cpp)
palvero_add_test(tst_timetracking_bookings_tab SOURCES tst_timetracking_bookings_tab.cpp)
palvero_add_test(tst_timetracking_calendars SOURCES tst_timetracking_calendars.cpp)

# The calendars' layout, paint and drag-step times; built on request, never part of the test run.
add_executable(bench_timetracking_calendars EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_timetracking_calendars.cpp)
target_link_libraries(bench_timetracking_calendars PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_timetracking_calendars REUSE_FROM palvero_test_pch)
palvero_add_test(tst_timetracking_shift_planning_tab SOURCES tst_timetracking_shift_planning_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)

# A week of 2,000 shifts grouped and the tab rebuilt; built on request, never part of the test run.
add_executable(bench_shift_planning_tab EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_shift_planning_tab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../services/messenger/messenger_test_engine.h)
target_link_libraries(bench_shift_planning_tab PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_shift_planning_tab REUSE_FROM palvero_test_pch)
palvero_add_test(tst_timetracking_export_dialog SOURCES tst_timetracking_export_dialog.cpp)
