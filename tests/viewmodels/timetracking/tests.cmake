palvero_add_test(tst_timetracking_view_models LOGIC SOURCES tst_timetracking_view_models.cpp)
palvero_add_test(tst_timetracking_screen_rules LOGIC SOURCES tst_timetracking_screen_rules.cpp)
palvero_add_test(tst_timetracking_screen_view_model LOGIC SOURCES tst_timetracking_screen_view_model.cpp)
palvero_add_test(tst_timetracking_bookings LOGIC SOURCES tst_timetracking_bookings.cpp)

# A reload's merge of 1,000 server entries with 1,000 queue rows; built on request, never part of the test run.
palvero_add_bench(bench_bookings_merge LOGIC SOURCES bench_bookings_merge.cpp)
palvero_add_test(tst_timetracking_calendar_rules LOGIC SOURCES tst_timetracking_calendar_rules.cpp)
palvero_add_test(tst_week_calendar_rules LOGIC SOURCES tst_week_calendar_rules.cpp)
palvero_add_test(tst_timetracking_shift_planning_view_model LOGIC
  SOURCES tst_timetracking_shift_planning_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_shift_planning_rules LOGIC SOURCES tst_shift_planning_rules.cpp)
palvero_add_test(tst_timetracking_export_files LOGIC SOURCES tst_timetracking_export_files.cpp LIBS Qt6::Pdf)
palvero_add_test(tst_timetracking_export LOGIC SOURCES tst_timetracking_export.cpp)

# The export files of 10,000 (CSV, XLSX) and 2,000 rows (PDF) and the GUI thread's longest gap
# meanwhile; built on request, never part of the test run.
palvero_add_bench(bench_timetracking_export LOGIC SOURCES bench_timetracking_export.cpp)
