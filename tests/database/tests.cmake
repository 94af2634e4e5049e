palvero_add_test(tst_app_database_schema LOGIC SOURCES tst_app_database_schema.cpp)
palvero_add_test(tst_timetracking_cache LOGIC SOURCES tst_timetracking_cache.cpp)
palvero_add_test(tst_database_provider LOGIC SOURCES tst_database_provider.cpp)
palvero_add_test(tst_database_durability LOGIC SOURCES tst_database_durability.cpp)

# Staging and listing 10,000 queue rows; built on request, never part of the test run.
palvero_add_bench(bench_timetracking_cache SOURCES bench_timetracking_cache.cpp)
