palvero_add_devserver_test(tst_devserver_ledger_books LOGIC
  SOURCES tst_devserver_ledger_books.cpp
  LIBS SQLite::SQLite3)
