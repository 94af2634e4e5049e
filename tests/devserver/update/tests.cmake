# The development server's "/download" paths, read by the client's own update service.
palvero_add_test(tst_devserver_update LOGIC
  SOURCES tst_devserver_update.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_update palvero-devserver)
target_compile_definitions(tst_devserver_update PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
  PALVERO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
