palvero_add_test(tst_devserver_purchasing LOGIC
  SOURCES tst_devserver_purchasing.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_purchasing palvero-devserver)
target_compile_definitions(tst_devserver_purchasing PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
