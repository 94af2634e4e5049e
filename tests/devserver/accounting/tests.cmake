palvero_add_devserver_test(tst_devserver_accounting LOGIC
  SOURCES tst_devserver_accounting.cpp
  LIBS SQLite::SQLite3)

palvero_add_devserver_test(tst_devserver_invoices LOGIC
  SOURCES tst_devserver_invoices.cpp
  LIBS SQLite::SQLite3)

palvero_add_devserver_test(tst_devserver_customers LOGIC
  SOURCES tst_devserver_customers.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_documents LOGIC
  SOURCES tst_devserver_documents.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_invoice_actions LOGIC
  SOURCES tst_devserver_invoice_actions.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_reporting LOGIC
  SOURCES tst_devserver_reporting.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_rights LOGIC
  SOURCES tst_devserver_rights.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_bad_input LOGIC
  SOURCES tst_devserver_bad_input.cpp
  LIBS SQLite::SQLite3)
# Every write path with every kind of bad value, each followed by a read of every list.
set_tests_properties(tst_devserver_bad_input PROPERTIES TIMEOUT 600)
