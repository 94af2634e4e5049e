# The real program against the real development backend, on a private X server. Serial: the
# client's development environment is fixed to port 9999.
find_package(X11)
if(X11_FOUND)
  palvero_add_test(tst_end_to_end
    SOURCES tst_end_to_end.cpp ../support/x_display.cpp
    LIBS X11::X11 Qt6::WebSockets)
  add_dependencies(tst_end_to_end palvero-hub palvero-devserver)
  target_compile_definitions(tst_end_to_end PRIVATE
    PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>"
    PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>"
    PALVERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_tests_properties(tst_end_to_end PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
endif()
