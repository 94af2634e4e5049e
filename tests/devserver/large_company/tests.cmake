# The company of real size, seeded at a tenth, and its books.
palvero_add_devserver_test(tst_devserver_large_company LOGIC
  SOURCES tst_devserver_large_company.cpp
  LIBS SQLite::SQLite3)
