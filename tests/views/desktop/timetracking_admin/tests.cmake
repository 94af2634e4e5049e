palvero_add_test(tst_timetracking_administration_tab SOURCES tst_timetracking_administration_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)

# One repaint of the map picker's preview; built on request, never part of the test run.
palvero_add_bench(bench_picker_repaint SOURCES bench_picker_repaint.cpp)
