# The development server's "/download" paths, read by the client's own update service.
palvero_add_devserver_test(tst_devserver_update LOGIC
  SOURCES tst_devserver_update.cpp
  LIBS SQLite::SQLite3)
target_compile_definitions(tst_devserver_update PRIVATE PALVERO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
