palvero_add_test(tst_timetracking_services LOGIC SOURCES tst_timetracking_services.cpp)
palvero_add_test(tst_timetracking_sync LOGIC SOURCES tst_timetracking_sync.cpp)

# syncAll over 1,000 staged rows with a probe of the event loop; built on request, never part of the test run.
palvero_add_bench(bench_timetracking_sync LOGIC SOURCES bench_timetracking_sync.cpp)
palvero_add_test(tst_quick_punch_window_manager LOGIC SOURCES tst_quick_punch_window_manager.cpp)
