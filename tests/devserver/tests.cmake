# The development backend, run as its own process on a free port.
palvero_add_test(tst_devserver LOGIC
  SOURCES tst_devserver.cpp devserver_process.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
add_dependencies(tst_devserver palvero-devserver)
target_compile_definitions(tst_devserver PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
