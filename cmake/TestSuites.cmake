# Lists a GoogleTest program's suites and writes a CTest entry for each (see TrilabTest.cmake):
#
#   cmake -DPROGRAM=... -DLAUNCHER=... -DENVIRONMENT=... -DWORKING_DIRECTORY=... -DOUTPUT=... -P TestSuites.cmake
execute_process(COMMAND ${LAUNCHER} ${PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# A suite is a line that does not start with a space: "Suite." or "Instance/Suite.", maybe
# followed by "  # TypeParam = ..."; its cases are the indented lines below it.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# A suite whose cases are all disabled is listed as disabled, as CTest shows it, not as a pass.
set(script "")
set(suites 0)
function(add_suite)
  if(NOT suite)
    return()
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] ${LAUNCHER} [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  if(ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  if(NOT enabled)
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
  math(EXPR suites "${suites} + 1")
  set(script "${script}" PARENT_SCOPE)
  set(suites ${suites} PARENT_SCOPE)
endfunction()
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    add_suite()
    set(suite ${CMAKE_MATCH_1})
    set(enabled FALSE)
  elseif(suite AND line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_"
         AND NOT suite MATCHES "(^|/)DISABLED_")
    set(enabled TRUE)
  endif()
endforeach()
add_suite()
if(suites EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUTPUT}.new" "${script}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
