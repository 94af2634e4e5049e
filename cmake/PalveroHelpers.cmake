# palvero_add_test(<name> [LOGIC] SOURCES <files...> [LIBS <targets...>])
# One QtTest class under CTest, headless and with the project's test environment.
# LOGIC tests link the library without widgets only, which shows that it links on its own;
# the others link the widgets library too and share one precompiled header.
# Test folders are include()d into tests/ so that all tests share one directory scope and so
# one precompiled header; sources are relative to the calling file.
#
# Compiling the tests one by one instantiated the same Qt, QCoro and JSON templates two hundred
# times over, so they are built in batches (palvero_finish_tests): up to
# PALVERO_TEST_BATCH_SIZE tests of one folder of tests/ named in PALVERO_BATCHED_TEST_FOLDERS
# (LOGIC tests apart from the others) make one executable compiled as a single translation unit. A name that two of its tests define twice
# is then a compile error rather than a silent clash: give file-local helpers unique names or
# a named namespace. CTest still runs every test in a process of its own, through the link
# <build>/tests/<name>, which picks the test by that name.
# <name> is a target for later calls: libraries and dependencies given to it go to the batch;
# a test with compile definitions or options of its own, or with a main() of its own, is built
# alone under its name.
function(palvero_add_test name)
  cmake_parse_arguments(T "LOGIC" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_LIST_DIR}")
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  add_executable(${name} EXCLUDE_FROM_ALL)
  set_target_properties(${name} PROPERTIES
    PALVERO_TEST_SOURCES "${T_SOURCES}" PALVERO_TEST_LOGIC "${T_LOGIC}" PALVERO_TEST_LIBS "${T_LIBS}"
    PALVERO_TEST_FOLDER "${folder}" PALVERO_TEST_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY PALVERO_TESTS ${name})
  add_test(NAME ${name} COMMAND "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 180)
endfunction()

set(PALVERO_TEST_BATCH_SIZE 8 CACHE STRING "Most tests compiled into one test executable")
# The folders of tests/ whose tests are batched; those of the others get an executable each.
set(PALVERO_BATCHED_TEST_FOLDERS
  api database devserver global host l10n mervane_shared routes services shell support toolkit utils
  viewmodels views websockets)

# palvero_finish_tests() builds the executables of every palvero_add_test; call it once, after
# the last test.
function(palvero_finish_tests)
  get_property(tests GLOBAL PROPERTY PALVERO_TESTS)
  set(keys "")
  foreach(name IN LISTS tests)
    get_target_property(sources ${name} PALVERO_TEST_SOURCES)
    _palvero_test_main_source("${sources}" main_source)
    get_target_property(definitions ${name} COMPILE_DEFINITIONS)
    get_target_property(options ${name} COMPILE_OPTIONS)
    get_target_property(own_sources ${name} SOURCES)
    get_target_property(folder ${name} PALVERO_TEST_FOLDER)
    if(NOT main_source OR definitions OR options OR own_sources
       OR NOT folder IN_LIST PALVERO_BATCHED_TEST_FOLDERS)
      _palvero_add_lone_test(${name} "${main_source}")
      continue()
    endif()
    # A batched test's target is a stand-in: it passes on what later calls gave it and builds
    # the batch; the link in the build folder is the test.
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/test_stand_in.cpp")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/stand_ins")
    get_target_property(logic ${name} PALVERO_TEST_LOGIC)
    if(logic)
      set(key "${folder}_logic")
    else()
      set(key "${folder}")
    endif()
    string(MAKE_C_IDENTIFIER "${key}" key)
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(batch_${key} "")
    endif()
    list(APPEND batch_${key} ${name})
    set_target_properties(${name} PROPERTIES PALVERO_TEST_MAIN_SOURCE "${main_source}")
  endforeach()

  foreach(key IN LISTS keys)
    set(batch "")
    set(index 0)
    foreach(name IN LISTS batch_${key})
      list(APPEND batch ${name})
      list(LENGTH batch count)
      if(count EQUAL PALVERO_TEST_BATCH_SIZE)
        math(EXPR index "${index} + 1")
        _palvero_add_test_batch(palvero_tests_${key}_${index} "${batch}")
        set(batch "")
      endif()
    endforeach()
    if(batch)
      math(EXPR index "${index} + 1")
      _palvero_add_test_batch(palvero_tests_${key}_${index} "${batch}")
    endif()
  endforeach()
endfunction()

# The one source of `sources` that uses QTEST_MAIN or its kin; empty when there is none, more
# than one, or a main() of the test's own.
function(_palvero_test_main_source sources out)
  set(found "")
  set(own_main FALSE)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS "${source}" mains REGEX "^[ \t]*(QTEST_(GUILESS_|APPLESS_)?MAIN[ \t]*\\(|int[ \t]+main[ \t]*\\()")
    foreach(line IN LISTS mains)
      if(line MATCHES "QTEST_")
        list(APPEND found "${source}")
      else()
        set(own_main TRUE)
      endif()
    endforeach()
  endforeach()
  list(LENGTH found count)
  if(own_main OR NOT count EQUAL 1)
    set(found "")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Writes the main() of an executable that holds the tests `names`, whose classes are defined in
# `main_sources` (one each, in the same order).
function(_palvero_write_test_main file names main_sources)
  set(entries "")
  foreach(name source IN ZIP_LISTS names main_sources)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    string(APPEND entries "        {\"${name}\", \"${relative}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT [=[
// Generated by palvero_finish_tests: the tests of this executable.
#include "tests/support/test_runner.h"

int main(int argc, char *argv[])
{
    static constexpr palvero::test::TestEntry kTests[] = {
@entries@    };
    return palvero::test::runTest(kTests, argc, argv);
}
]=] @ONLY)
endfunction()

function(_palvero_add_lone_test name main_source)
  get_target_property(sources ${name} PALVERO_TEST_SOURCES)
  get_target_property(logic ${name} PALVERO_TEST_LOGIC)
  get_target_property(libs ${name} PALVERO_TEST_LIBS)
  if(main_source)
    set(main "${CMAKE_CURRENT_BINARY_DIR}/${name}_test_main.cpp")
    _palvero_write_test_main("${main}" "${name}" "${main_source}")
    list(APPEND sources "${main}")
  endif()
  target_sources(${name} PRIVATE ${sources})
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL OFF)
  _palvero_link_test_program(${name} "${logic}" "${libs}")
  _palvero_include_test_header(${name})
  # A build folder made when the test was batched holds a link where this program goes.
  add_custom_command(TARGET ${name} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -E rm -f "$<TARGET_FILE:${name}>" VERBATIM)
endfunction()

function(_palvero_add_test_batch target names)
  set(sources "")
  set(main_sources "")
  set(libs "")
  set(logic "")
  foreach(name IN LISTS names)
    get_target_property(test_sources ${name} PALVERO_TEST_SOURCES)
    get_target_property(main_source ${name} PALVERO_TEST_MAIN_SOURCE)
    get_target_property(test_libs ${name} PALVERO_TEST_LIBS)
    get_target_property(logic ${name} PALVERO_TEST_LOGIC)
    list(APPEND sources ${test_sources})
    list(APPEND main_sources "${main_source}")
    if(test_libs)
      list(APPEND libs ${test_libs})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(main "${CMAKE_CURRENT_BINARY_DIR}/${target}_main.cpp")
  _palvero_write_test_main("${main}" "${names}" "${main_sources}")
  add_executable(${target} ${sources} "${main}")
  _palvero_link_test_program(${target} "${logic}" "${libs}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  _palvero_include_test_header(${target})
  foreach(name IN LISTS names)
    _palvero_take_test_settings(${target} ${name})
    get_target_property(dir ${name} PALVERO_TEST_DIR)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink "$<TARGET_FILE:${target}>" "${dir}/${name}"
      VERBATIM)
    add_dependencies(${name} ${target})
    set_target_properties(${name} PROPERTIES PALVERO_TEST_BATCH ${target})
  endforeach()
endfunction()

# Libraries and dependencies that later calls gave the stand-in target `name`.
function(_palvero_take_test_settings target name)
  get_target_property(links ${name} LINK_LIBRARIES)
  if(links)
    target_link_libraries(${target} PRIVATE ${links})
  endif()
  get_target_property(dependencies ${name} MANUALLY_ADDED_DEPENDENCIES)
  if(dependencies)
    add_dependencies(${target} ${dependencies})
  endif()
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
  _palvero_test_main_source("${B_SOURCES}" main_source)
  if(main_source)
    set(main "${CMAKE_CURRENT_BINARY_DIR}/${name}_test_main.cpp")
    _palvero_write_test_main("${main}" "${name}" "${main_source}")
    list(APPEND B_SOURCES "${main}")
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  _palvero_link_test_program(${name} "${B_LOGIC}" "${B_LIBS}")
  _palvero_include_test_header(${name})
  add_dependencies(benchmarks ${name})
endfunction()

function(_palvero_link_test_program name logic libs)
  target_link_libraries(${name} PRIVATE palvero_test_support ${libs})
  if(NOT logic)
    target_link_libraries(${name} PRIVATE palvero_widgets_runtime)
  endif()
  # A batch holds its tests' file-local types in coroutine frames (see palvero_unity_build).
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
endfunction()

# Every test source sees the tests' common header first. No precompiled header: one of QtTest and
# the JSON library took longer to load than a batch of eight tests takes to parse them.
function(_palvero_include_test_header name)
  get_target_property(unity ${name} UNITY_BUILD)
  if(unity)
    # Only the batch's one translation unit: the empty moc file compiles without it.
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"tests/support/test_main.h\"")
  else()
    target_compile_options(${name} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/support/test_main.h")
  endif()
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

# palvero_use_quick_moc() runs every AUTOMOC target's moc through quick_moc.sh (see there), but
# for targets that speak D-Bus.
function(palvero_use_quick_moc)
  get_target_property(real Qt6::moc IMPORTED_LOCATION_NONE)
  if(NOT real)
    get_target_property(real Qt6::moc LOCATION)
  endif()
  set(PALVERO_REAL_MOC "${real}")
  set(wrapper "${CMAKE_BINARY_DIR}/quick_moc.sh")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/quick_moc.sh.in" "${wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      get_target_property(libs ${target} LINK_LIBRARIES)
      # D-Bus slots take types whose metatype declarations moc must see in Qt's headers.
      if(automoc AND NOT "Qt6::DBus" IN_LIST libs)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
  endwhile()
endfunction()
