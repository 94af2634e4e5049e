# The messenger's paths of the development backend, on a server process of their own.
palvero_add_test(tst_devserver_messenger LOGIC
  SOURCES tst_devserver_messenger.cpp ../devserver_process.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
add_dependencies(tst_devserver_messenger palvero-devserver)
target_compile_definitions(tst_devserver_messenger PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
