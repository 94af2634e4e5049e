palvero_add_test(tst_devserver_ledger_books LOGIC
  SOURCES tst_devserver_ledger_books.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_ledger_books palvero-devserver)
target_compile_definitions(tst_devserver_ledger_books PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
