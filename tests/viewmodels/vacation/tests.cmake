palvero_add_test(tst_timetracking_vacation_view_model LOGIC
  SOURCES tst_timetracking_vacation_view_model.cpp ../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_vacation_day_rules LOGIC SOURCES tst_vacation_day_rules.cpp)
# The day rules once more in UTC: counting must not depend on the zone.
add_test(NAME tst_vacation_day_rules_utc COMMAND "${CMAKE_CURRENT_BINARY_DIR}/tst_vacation_day_rules")
set_tests_properties(tst_vacation_day_rules_utc PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC")
palvero_add_test(tst_vacation_list_rules LOGIC SOURCES tst_vacation_list_rules.cpp)
