palvero_add_devserver_test(tst_devserver_payments LOGIC
  SOURCES tst_devserver_payments.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_payment_flows LOGIC
  SOURCES tst_devserver_payment_flows.cpp
  LIBS SQLite::SQLite3)
