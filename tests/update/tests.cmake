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
