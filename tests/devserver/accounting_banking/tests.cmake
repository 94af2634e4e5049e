palvero_add_test(tst_devserver_banking LOGIC
  SOURCES tst_devserver_banking.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_banking palvero-devserver)
target_compile_definitions(tst_devserver_banking PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
