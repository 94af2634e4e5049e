# The manifest, its signature and the update service; the updater has its own folder.
palvero_add_test(tst_update_manifest LOGIC SOURCES tst_update_manifest.cpp update_test_support.h
  LIBS PkgConfig::LIBARCHIVE)
palvero_add_test(tst_update_service LOGIC SOURCES tst_update_service.cpp update_test_support.h
  LIBS PkgConfig::LIBARCHIVE)
foreach(test tst_update_manifest tst_update_service)
  target_compile_definitions(${test} PRIVATE PALVERO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endforeach()

# The digest of a 256 MiB file; built on request, never part of the test run.
palvero_add_bench(bench_sha256_file LOGIC SOURCES bench_sha256_file.cpp)

# The key table and the source rule compiled as in a default build (no test channel), beside the
# application's own copy that follows the build's option.
add_executable(tst_update_default_build
  ${CMAKE_CURRENT_LIST_DIR}/tst_update_default_build.cpp
  ${PROJECT_SOURCE_DIR}/app/update/update_keys.cpp
  ${PROJECT_SOURCE_DIR}/app/update/update_config.cpp
  ${PROJECT_SOURCE_DIR}/app/api/backend_endpoints.cpp)
target_link_libraries(tst_update_default_build PRIVATE palvero_options Qt6::Core Qt6::Test)
target_compile_definitions(tst_update_default_build PRIVATE
  PALVERO_PRODUCTION_HOST="${PALVERO_PRODUCTION_HOST}")
set_target_properties(tst_update_default_build PROPERTIES AUTOMOC ON)
add_test(NAME tst_update_default_build COMMAND tst_update_default_build)
set_tests_properties(tst_update_default_build PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin" TIMEOUT 60)
