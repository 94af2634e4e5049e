palvero_add_test(tst_administration_rules LOGIC SOURCES tst_administration_rules.cpp)
palvero_add_test(tst_gps_locations_and_picker LOGIC SOURCES tst_gps_locations_and_picker.cpp
  ../../services/messenger/messenger_test_engine.h)

# Filtering 1,000 members and 1,000 GPS locations per keystroke; built on request, never part of the test run.
add_executable(bench_administration_filters EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_administration_filters.cpp)
target_link_libraries(bench_administration_filters PRIVATE palvero_test_support)
target_precompile_headers(bench_administration_filters REUSE_FROM palvero_test_logic_pch)
