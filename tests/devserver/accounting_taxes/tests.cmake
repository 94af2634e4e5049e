palvero_add_devserver_test(tst_devserver_taxes LOGIC
  SOURCES tst_devserver_taxes.cpp
  LIBS SQLite::SQLite3)
# Built, not run by CTest: a VAT return over 5,000 invoices of its period.
palvero_add_bench(bench_vat_return_generate LOGIC SOURCES bench_vat_return_generate.cpp
  LIBS palvero_devserver_process)
