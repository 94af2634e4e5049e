# palvero_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# One QtTest executable under CTest, headless and with the project's test environment.
# Test folders are include()d into tests/ so that all tests share one directory scope and so
# one precompiled header; sources are relative to the calling file.
function(palvero_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE palvero_test_support ${T_LIBS})
  target_precompile_headers(${name} REUSE_FROM palvero_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 180)
endfunction()

# palvero_add_sources(<target> <files...>) adds sources relative to the calling folder.
function(palvero_add_sources target)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  target_sources(${target} PRIVATE ${ARGN})
endfunction()
