palvero_add_test(tst_plantrail_view_model LOGIC SOURCES tst_plantrail_view_model.cpp plantrail_test_engine.h)
palvero_add_test(tst_plantrail_view_model_changes LOGIC
  SOURCES tst_plantrail_view_model_changes.cpp plantrail_test_engine.h)

# Decoding a board of 5,000 tasks and moving one of them; built on request, never part of the test run.
palvero_add_bench(bench_plantrail_board LOGIC SOURCES bench_plantrail_board.cpp)
palvero_add_test(tst_plantrail_task_page_logic LOGIC SOURCES tst_plantrail_task_page_logic.cpp)
palvero_add_test(tst_plantrail_dashboard_logic LOGIC SOURCES tst_plantrail_dashboard_logic.cpp)

# The dashboard's figures over 100 spaces and the resources search over 5,000 files; built on
# request, never part of the test run.
palvero_add_bench(bench_plantrail_dashboard LOGIC SOURCES bench_plantrail_dashboard.cpp)
palvero_add_test(tst_plantrail_screen_logic LOGIC SOURCES tst_plantrail_screen_logic.cpp)
palvero_add_test(tst_plantrail_gantt_state LOGIC SOURCES tst_plantrail_gantt_state.cpp plantrail_test_engine.h)
palvero_add_test(tst_plantrail_gantt_dependencies LOGIC SOURCES tst_plantrail_gantt_dependencies.cpp)
