palvero_add_test(tst_devserver_taxes LOGIC
  SOURCES tst_devserver_taxes.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_taxes palvero-devserver)
target_compile_definitions(tst_devserver_taxes PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
