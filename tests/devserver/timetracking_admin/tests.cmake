# The development backend's GPS locations, month closing and place search.
palvero_add_test(tst_devserver_timetracking_admin LOGIC
  SOURCES tst_devserver_timetracking_admin.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_timetracking_admin palvero-devserver)
target_compile_definitions(tst_devserver_timetracking_admin PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
