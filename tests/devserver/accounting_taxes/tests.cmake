palvero_add_test(tst_devserver_taxes LOGIC
  SOURCES tst_devserver_taxes.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_taxes palvero-devserver)
target_compile_definitions(tst_devserver_taxes PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
# Built, not run by CTest: a VAT return over 5,000 invoices of its period.
palvero_add_bench(bench_vat_return_generate LOGIC SOURCES bench_vat_return_generate.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(bench_vat_return_generate palvero-devserver)
target_compile_definitions(bench_vat_return_generate PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
