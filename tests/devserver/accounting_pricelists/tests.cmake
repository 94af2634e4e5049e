palvero_add_devserver_test(tst_devserver_price_lists LOGIC
  SOURCES tst_devserver_price_lists.cpp
  LIBS SQLite::SQLite3)
