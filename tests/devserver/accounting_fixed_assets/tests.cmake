palvero_add_devserver_test(tst_devserver_fixed_assets LOGIC
  SOURCES tst_devserver_fixed_assets.cpp
  LIBS SQLite::SQLite3)
# Built, not run by CTest: one month's schedule of 500 assets.
palvero_add_bench(bench_devserver_depreciation_schedule LOGIC
  SOURCES bench_devserver_depreciation_schedule.cpp
  LIBS palvero_devserver_process)
