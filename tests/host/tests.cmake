# The host knows nothing of the application: its tests link the host alone.
foreach(name tst_host_entry tst_host_engines)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE palvero_host_core Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;QT_LOGGING_RULES=qt.qpa.*=false" TIMEOUT 180)
endforeach()
target_sources(tst_host_engines PRIVATE ${PROJECT_SOURCE_DIR}/host/plugins/pcm_wave.cpp)
target_compile_definitions(tst_host_engines PRIVATE PALVERO_SOUND_LIBRARY="$<TARGET_FILE:palvero_sound>")
add_dependencies(tst_host_engines palvero_sound)

find_package(X11)
if(X11_FOUND)
  palvero_add_test(tst_host_window SOURCES tst_host_window.cpp ../support/x_display.cpp LIBS X11::X11)
  target_compile_definitions(tst_host_window PRIVATE PALVERO_HUB_PATH="$<TARGET_FILE:palvero-hub>")
  add_dependencies(tst_host_window palvero-hub)
endif()
palvero_add_test(tst_multi_window_entry SOURCES tst_multi_window_entry.cpp)
if(X11_FOUND)
  # The plug-in and the service that registers with it, under a private X server.
  palvero_add_test(tst_x11_global_hotkeys SOURCES tst_x11_global_hotkeys.cpp ../support/x_display.cpp
    LIBS palvero_host_core X11::X11)
  # The taskbar mark's clearing on activation, with the X server's part stood in for.
  palvero_add_test(tst_x11_window_attention SOURCES tst_x11_window_attention.cpp LIBS palvero_host_core)
endif()
