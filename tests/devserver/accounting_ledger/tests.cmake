palvero_add_test(tst_devserver_ledger LOGIC
  SOURCES tst_devserver_ledger.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_ledger palvero-devserver)
target_compile_definitions(tst_devserver_ledger PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
