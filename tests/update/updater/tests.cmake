# The updater program's installation, on temporary layouts, and one run of the program itself.
palvero_add_test(tst_updater LOGIC SOURCES tst_updater.cpp ../update_test_support.h LIBS palvero_updater_core)
target_compile_definitions(tst_updater PRIVATE PALVERO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
  PALVERO_UPDATER_PROGRAM="$<TARGET_FILE:palvero-updater>")
add_dependencies(tst_updater palvero-updater)
