# The project module's view model against the development backend.
palvero_add_test(tst_plantrail_devserver LOGIC
  SOURCES tst_plantrail_devserver.cpp ../devserver_process.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
add_dependencies(tst_plantrail_devserver palvero-devserver)
target_compile_definitions(tst_plantrail_devserver PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
