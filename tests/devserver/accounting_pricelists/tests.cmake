palvero_add_test(tst_devserver_price_lists LOGIC
  SOURCES tst_devserver_price_lists.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_price_lists palvero-devserver)
target_compile_definitions(tst_devserver_price_lists PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
