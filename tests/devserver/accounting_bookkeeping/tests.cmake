palvero_add_devserver_test(tst_devserver_bookkeeping LOGIC
  SOURCES tst_devserver_bookkeeping.cpp
  LIBS SQLite::SQLite3)
# Random sequences of business operations against one server, checked after every step.
palvero_add_devserver_test(tst_devserver_bookkeeping_invariants LOGIC
  SOURCES tst_devserver_bookkeeping_invariants.cpp
  LIBS SQLite::SQLite3)
# Payments, transfers, matches and the VAT return against the books.
palvero_add_devserver_test(tst_devserver_money_postings LOGIC
  SOURCES tst_devserver_money_postings.cpp
  LIBS SQLite::SQLite3)
