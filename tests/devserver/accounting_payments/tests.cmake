palvero_add_test(tst_devserver_payments LOGIC
  SOURCES tst_devserver_payments.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_payments palvero-devserver)
target_compile_definitions(tst_devserver_payments PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
palvero_add_test(tst_devserver_payment_flows LOGIC
  SOURCES tst_devserver_payment_flows.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_payment_flows palvero-devserver)
target_compile_definitions(tst_devserver_payment_flows PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
