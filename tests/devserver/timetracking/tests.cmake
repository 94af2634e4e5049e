# The development backend's time-tracking paths, against its own process on a free port.
palvero_add_devserver_test(tst_devserver_timetracking LOGIC
  SOURCES tst_devserver_timetracking.cpp
  LIBS SQLite::SQLite3)
# The client's queue and punch clock against it, through a relay that loses answers.
palvero_add_devserver_test(tst_timetracking_lost_answers LOGIC SOURCES tst_timetracking_lost_answers.cpp)
