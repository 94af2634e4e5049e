# The development backend's time-tracking paths, against its own process on a free port.
palvero_add_test(tst_devserver_timetracking LOGIC
  SOURCES tst_devserver_timetracking.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_timetracking palvero-devserver)
target_compile_definitions(tst_devserver_timetracking PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
