palvero_add_test(tst_timetracking_administration_tab SOURCES tst_timetracking_administration_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)

# One repaint of the map picker's preview; built on request, never part of the test run.
add_executable(bench_picker_repaint EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_picker_repaint.cpp)
target_link_libraries(bench_picker_repaint PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_picker_repaint REUSE_FROM palvero_test_pch)
