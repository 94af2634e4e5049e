palvero_add_test(tst_devserver_accounting LOGIC
  SOURCES tst_devserver_accounting.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_accounting palvero-devserver)
target_compile_definitions(tst_devserver_accounting PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")

palvero_add_test(tst_devserver_invoices LOGIC
  SOURCES tst_devserver_invoices.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_invoices palvero-devserver)
target_compile_definitions(tst_devserver_invoices PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")

palvero_add_test(tst_devserver_customers LOGIC
  SOURCES tst_devserver_customers.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_customers palvero-devserver)
target_compile_definitions(tst_devserver_customers PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
palvero_add_test(tst_devserver_documents LOGIC
  SOURCES tst_devserver_documents.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_documents palvero-devserver)
target_compile_definitions(tst_devserver_documents PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
palvero_add_test(tst_devserver_invoice_actions LOGIC
  SOURCES tst_devserver_invoice_actions.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_invoice_actions palvero-devserver)
target_compile_definitions(tst_devserver_invoice_actions PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
palvero_add_test(tst_devserver_reporting LOGIC
  SOURCES tst_devserver_reporting.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_reporting palvero-devserver)
target_compile_definitions(tst_devserver_reporting PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
