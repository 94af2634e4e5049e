# The development backend's vacation and department paths, against its own process on a free port.
palvero_add_test(tst_devserver_vacation LOGIC
  SOURCES tst_devserver_vacation.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_vacation palvero-devserver)
target_compile_definitions(tst_devserver_vacation PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
