palvero_add_devserver_test(tst_devserver_banking LOGIC
  SOURCES tst_devserver_banking.cpp
  LIBS SQLite::SQLite3)
