palvero_add_devserver_test(tst_devserver_fixed_assets LOGIC
  SOURCES tst_devserver_fixed_assets.cpp
  LIBS SQLite::SQLite3)
