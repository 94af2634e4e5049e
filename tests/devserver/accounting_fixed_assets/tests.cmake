palvero_add_test(tst_devserver_fixed_assets LOGIC
  SOURCES tst_devserver_fixed_assets.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_fixed_assets palvero-devserver)
target_compile_definitions(tst_devserver_fixed_assets PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
# Built, not run by CTest: one month's schedule of 500 assets.
palvero_add_bench(bench_devserver_depreciation_schedule LOGIC
  SOURCES bench_devserver_depreciation_schedule.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(bench_devserver_depreciation_schedule palvero-devserver)
target_compile_definitions(bench_devserver_depreciation_schedule PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
