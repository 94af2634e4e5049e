palvero_add_test(tst_quick_punch_window SOURCES tst_quick_punch_window.cpp)
# Two engines of the host's multi-window plug-in in one process, on a development backend.
palvero_add_test(tst_quick_punch_two_engines
  SOURCES tst_quick_punch_two_engines.cpp ../../../devserver/devserver_process.cpp
  LIBS palvero_host_core SQLite::SQLite3)
add_dependencies(tst_quick_punch_two_engines palvero-devserver)
target_compile_definitions(tst_quick_punch_two_engines PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
