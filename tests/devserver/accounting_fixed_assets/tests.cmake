palvero_add_test(tst_devserver_fixed_assets LOGIC
  SOURCES tst_devserver_fixed_assets.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_fixed_assets palvero-devserver)
target_compile_definitions(tst_devserver_fixed_assets PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
