palvero_add_test(tst_quick_punch_window SOURCES tst_quick_punch_window.cpp)
# Two engines of the host's multi-window plug-in in one process, on a development backend.
palvero_add_devserver_test(tst_quick_punch_two_engines
  SOURCES tst_quick_punch_two_engines.cpp
  LIBS palvero_host_core SQLite::SQLite3)
