palvero_add_test(tst_timetracking_services LOGIC SOURCES tst_timetracking_services.cpp)
palvero_add_test(tst_timetracking_sync LOGIC SOURCES tst_timetracking_sync.cpp)

# syncAll over 1,000 staged rows with a probe of the event loop; built on request, never part of the test run.
add_executable(bench_timetracking_sync EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_timetracking_sync.cpp)
target_link_libraries(bench_timetracking_sync PRIVATE palvero_test_support)
target_precompile_headers(bench_timetracking_sync REUSE_FROM palvero_test_logic_pch)
palvero_add_test(tst_quick_punch_window_manager LOGIC SOURCES tst_quick_punch_window_manager.cpp)
