# trilab_add_test(NAME SOURCES... LIBRARIES libs... [WITH_RUNTIME_DIR] [ENVIRONMENT vars...])
#
# A GoogleTest program and one CTest entry per test suite, named after the suite: each entry runs
# its suite's cases in one process (--gtest_filter=Suite.*), and a failing entry's output names
# the failing cases. One process per case costs most of the suite's time under the sanitizers,
# where each process loads and sets up the instrumented program again.
#
# The suites are listed after each link, as gtest_discover_tests lists cases, so that a new test
# needs no change here. WITH_RUNTIME_DIR runs the program with a private XDG_RUNTIME_DIR, for
# Qt; ENVIRONMENT sets variables for every entry.
set(trilab_test_suites_script ${CMAKE_CURRENT_LIST_DIR}/TestSuites.cmake)

function(trilab_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WITH_RUNTIME_DIR" "" "SOURCES;LIBRARIES;ENVIRONMENT")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} trilab::warnings)

  # A cross build lists and runs its programs through the emulator it names (Wine).
  set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
  if(arg_WITH_RUNTIME_DIR)
    set(runtime_dir ${CMAKE_CURRENT_BINARY_DIR}/runtime)
    file(MAKE_DIRECTORY ${runtime_dir})
    file(CHMOD ${runtime_dir} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    list(PREPEND launcher ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${runtime_dir})
  endif()

  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  # The suites are listed again after a change to the script that lists them, too.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${trilab_test_suites_script})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${name}>" -D "LAUNCHER=${launcher}"
            -D "ENVIRONMENT=${arg_ENVIRONMENT}" -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
            -D "OUTPUT=${ctest_file}" -P ${trilab_test_suites_script}
    BYPRODUCTS ${ctest_file}
    COMMENT "Listing the test suites of ${name}"
    VERBATIM)

  # Until the program is built, one entry that says so, rather than a suite that is silently empty.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
