# The real program against the real development backend, on a private X server. Serial: the
# client's development environment is fixed to port 9999.
find_package(X11)
if(X11_FOUND)
  # Preloaded into the program by the end-to-end tests so that they can find widgets by objectName.
  add_library(palvero_widget_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/widget_probe.cpp)
  target_link_libraries(palvero_widget_probe PRIVATE Qt6::Widgets Qt6::Network)
  palvero_add_test(tst_end_to_end LOGIC
    SOURCES tst_end_to_end.cpp hub_walk.cpp e2e_rig.cpp ../support/x_display.cpp
    LIBS X11::X11 Qt6::WebSockets)
  add_dependencies(tst_end_to_end palvero-hub palvero-devserver palvero_widget_probe)
  target_compile_definitions(tst_end_to_end PRIVATE
    PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>"
    PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
    PALVERO_WIDGET_PROBE_PATH="$<TARGET_FILE:palvero_widget_probe>"
    PALVERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_tests_properties(tst_end_to_end PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

  palvero_add_test(tst_walkthrough_work LOGIC
    SOURCES tst_walkthrough_work.cpp hub_walk.cpp e2e_rig.cpp ../support/x_display.cpp
    LIBS X11::X11 PkgConfig::SODIUM SQLite::SQLite3)
  add_dependencies(tst_walkthrough_work palvero-hub palvero-devserver palvero_widget_probe)
  target_compile_definitions(tst_walkthrough_work PRIVATE
    PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>"
    PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
    PALVERO_WIDGET_PROBE_PATH="$<TARGET_FILE:palvero_widget_probe>")
  set_tests_properties(tst_walkthrough_work PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

  palvero_add_test(tst_walkthrough_accounting LOGIC
    SOURCES tst_walkthrough_accounting.cpp hub_walk.cpp e2e_rig.cpp ../support/x_display.cpp
    LIBS X11::X11 Qt6::Pdf)
  add_dependencies(tst_walkthrough_accounting palvero-hub palvero-devserver palvero_widget_probe)
  target_compile_definitions(tst_walkthrough_accounting PRIVATE
    PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>"
    PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
    PALVERO_WIDGET_PROBE_PATH="$<TARGET_FILE:palvero_widget_probe>")
  # QtTest's own watchdog ends a test function after 300 s; each theme's walk may take its half of
  # the test's time on a loaded machine.
  set_tests_properties(tst_walkthrough_accounting PROPERTIES RUN_SERIAL TRUE TIMEOUT 1500)
  set_property(TEST tst_walkthrough_accounting APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=720000")

  palvero_add_test(tst_walkthrough_month LOGIC
    SOURCES tst_walkthrough_month.cpp hub_walk.cpp e2e_rig.cpp ../support/x_display.cpp
    LIBS X11::X11)
  add_dependencies(tst_walkthrough_month palvero-hub palvero-devserver palvero_widget_probe)
  target_compile_definitions(tst_walkthrough_month PRIVATE
    PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>"
    PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
    PALVERO_WIDGET_PROBE_PATH="$<TARGET_FILE:palvero_widget_probe>")
  # One walk through the month; QtTest's own watchdog would end it after 300 s.
  set_tests_properties(tst_walkthrough_month PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
  set_property(TEST tst_walkthrough_month APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=840000")

  # What the end-to-end tests need, without the unit tests (those run in the sanitizer build).
  add_custom_target(e2e_tests)
  add_dependencies(e2e_tests tst_end_to_end tst_walkthrough_work tst_walkthrough_accounting tst_walkthrough_month)
endif()
