# Run by ctest (see ZelmoraSuiteTests.cmake): lists a test program's tests and writes one ctest test per suite, or
# per test with ONE_PER_TEST and for the suites named in ALONE.

function(zelmora_list_suite_tests)
  cmake_parse_arguments(ARG "" "PROGRAM;OUTPUT;WORKING_DIRECTORY;TIMEOUT;ONE_PER_TEST" "ENVIRONMENT;ALONE" ${ARGN})
  execute_process(COMMAND "${ARG_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}\n${errors}")
  endif()

  # "Suite." lines, each followed by its "  Test" lines; either may end in a "  # GetParam() = ..." comment.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  set(listed "")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^  +(.+)$")
      set(test "${CMAKE_MATCH_1}")
      if(suite STREQUAL "" OR suite MATCHES "^DISABLED_|/DISABLED_" OR test MATCHES "^DISABLED_")
        continue()
      endif()
      list(FIND ARG_ALONE "${suite}" alone)
      if(ARG_ONE_PER_TEST OR alone GREATER -1)
        list(APPEND names "${suite}.${test}")
      elseif(NOT suite STREQUAL listed)
        list(APPEND names "${suite}.*")
        set(listed "${suite}")
      endif()
    elseif(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(content "")
  foreach(name IN LISTS names)
    string(APPEND content
      "add_test([==[${name}]==] [==[${ARG_PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==] "
      "TIMEOUT [==[${ARG_TIMEOUT}]==] ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
  endforeach()
  file(WRITE "${ARG_OUTPUT}" "${content}")
endfunction()
