palvero_add_test(tst_devserver_master_data LOGIC
  SOURCES tst_devserver_master_data.cpp ../devserver_process.cpp)
add_dependencies(tst_devserver_master_data palvero-devserver)
target_compile_definitions(tst_devserver_master_data PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
