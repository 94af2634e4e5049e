palvero_add_devserver_test(tst_devserver_bookkeeping LOGIC
  SOURCES tst_devserver_bookkeeping.cpp
  LIBS SQLite::SQLite3)
# Random sequences of business operations against one server, checked after every step.
palvero_add_devserver_test(tst_devserver_bookkeeping_invariants LOGIC
  SOURCES tst_devserver_bookkeeping_invariants.cpp
  LIBS SQLite::SQLite3)
# Each random sequence is one test function: QtTest's own 300 s watchdog would end one that a
# sanitizer build on a loaded machine needs longer for.
set_tests_properties(tst_devserver_bookkeeping_invariants PROPERTIES TIMEOUT 900)
set_property(TEST tst_devserver_bookkeeping_invariants APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=840000")
# Payments, transfers, matches and the VAT return against the books.
palvero_add_devserver_test(tst_devserver_money_postings LOGIC
  SOURCES tst_devserver_money_postings.cpp
  LIBS SQLite::SQLite3)
