# palvero_add_test(<name> [LOGIC] SOURCES <files...> [LIBS <targets...>])
# One QtTest executable under CTest, headless and with the project's test environment.
# LOGIC tests link the library without widgets only, which shows that it links on its own;
# the others link the widgets library too and share one precompiled header.
# Test folders are include()d into tests/ so that all tests share one directory scope and so
# one precompiled header; sources are relative to the calling file.
function(palvero_add_test name)
  cmake_parse_arguments(T "LOGIC" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  add_executable(${name} ${T_SOURCES})
  _palvero_link_test_program(${name} "${T_LOGIC}" "${T_LIBS}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 180)
endfunction()

# palvero_add_devserver_test(<name> [LOGIC] SOURCES <files...> [LIBS <targets...>])
# A test that starts palvero-devserver through DevServerProcess (tests/devserver), which is
# compiled once for all of them.
function(palvero_add_devserver_test name)
  palvero_add_test(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE palvero_devserver_process)
endfunction()

# palvero_add_bench(<name> [LOGIC] SOURCES <files...> [LIBS <targets...>])
# A benchmark or sample program beside the tests, linked like them: built on request (the
# `benchmarks` target builds them all), never run by CTest.
function(palvero_add_bench name)
  cmake_parse_arguments(B "LOGIC" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM B_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  _palvero_link_test_program(${name} "${B_LOGIC}" "${B_LIBS}")
  add_dependencies(benchmarks ${name})
endfunction()

function(_palvero_link_test_program name logic libs)
  target_link_libraries(${name} PRIVATE palvero_test_support ${libs})
  if(logic)
    target_precompile_headers(${name} REUSE_FROM palvero_test_logic_pch)
  else()
    target_link_libraries(${name} PRIVATE palvero_widgets_runtime)
    target_precompile_headers(${name} REUSE_FROM palvero_test_pch)
  endif()
  # The tests include their own moc output, so this file is empty: it needs no header.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# palvero_add_sources(<target> <files...>) adds sources relative to the calling folder.
function(palvero_add_sources target)
  list(TRANSFORM ARGN PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

# palvero_unity_build(<target>) compiles the target's sources in batches. Every file pulls in the
# same Qt and JSON templates, and instantiating them once per batch rather than once per file is
# most of a clean build's time. Inside a batch a source is no longer the main file, so GCC would
# flag every coroutine frame that holds a file-local type; those frames never leave their file.
function(palvero_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# palvero_add_subfolders([EXCLUDE <names...>]) adds every sub-folder of the calling folder that
# has a CMakeLists.txt, in name order, so that a new module's folder needs no line elsewhere.
function(palvero_add_subfolders)
  cmake_parse_arguments(F "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST F_EXCLUDE AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# palvero_register_module(<function>) records a module's registration function,
# `void <function>(palvero::ModuleRegistry &)`, from the module's own folder; the application
# calls every recorded function (palvero_generate_module_list), so adding a module edits no
# shared file.
function(palvero_register_module function)
  set_property(GLOBAL APPEND PROPERTY PALVERO_MODULE_FUNCTIONS ${function})
endfunction()

# palvero_generate_module_list(<target> <file>) writes <file>, the definition of
# `palvero::appModuleRegistrars()` over every recorded function, and adds it to <target>.
# Call it after the module folders have been added.
function(palvero_generate_module_list target file)
  get_property(functions GLOBAL PROPERTY PALVERO_MODULE_FUNCTIONS)
  list(REMOVE_DUPLICATES functions)
  list(SORT functions)
  set(declarations "")
  set(entries "")
  foreach(function IN LISTS functions)
    string(APPEND declarations "void ${function}(ModuleRegistry &registry);\n")
    string(APPEND entries "        &${function},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT [=[
// Generated by palvero_generate_module_list: every module's registration function.
#include "app_modules.h"

namespace palvero {

@declarations@
std::span<const ModuleRegistrar> appModuleRegistrars()
{
    static constexpr ModuleRegistrar kRegistrars[] = {
@entries@        nullptr,
    };
    return std::span(kRegistrars, std::size(kRegistrars) - 1);
}

} // namespace palvero
]=] @ONLY)
  target_sources(${target} PRIVATE "${file}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/PalveroLayers.cmake)
