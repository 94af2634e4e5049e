palvero_add_devserver_test(tst_devserver_ledger LOGIC
  SOURCES tst_devserver_ledger.cpp
  LIBS SQLite::SQLite3)
