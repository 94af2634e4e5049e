# The development backend's appointment paths, against its own process on a free port.
palvero_add_test(tst_devserver_appointments LOGIC
  SOURCES tst_devserver_appointments.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_appointments palvero-devserver)
target_compile_definitions(tst_devserver_appointments PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
