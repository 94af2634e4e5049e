palvero_add_test(tst_desktop_update_view_model LOGIC SOURCES tst_desktop_update_view_model.cpp
  ../../update/update_test_support.h LIBS PkgConfig::LIBARCHIVE)
target_compile_definitions(tst_desktop_update_view_model PRIVATE
  PALVERO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
