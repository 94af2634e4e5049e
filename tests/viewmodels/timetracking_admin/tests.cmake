palvero_add_test(tst_administration_rules LOGIC SOURCES tst_administration_rules.cpp)
palvero_add_test(tst_gps_locations_and_picker LOGIC SOURCES tst_gps_locations_and_picker.cpp
  ../../services/messenger/messenger_test_engine.h)

# Filtering 1,000 members and 1,000 GPS locations per keystroke; built on request, never part of the test run.
palvero_add_bench(bench_administration_filters LOGIC SOURCES bench_administration_filters.cpp)
