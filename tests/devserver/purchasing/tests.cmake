palvero_add_devserver_test(tst_devserver_purchasing LOGIC
  SOURCES tst_devserver_purchasing.cpp
  LIBS SQLite::SQLite3)
