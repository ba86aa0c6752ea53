# Each GoogleTest suite of a test program becomes one ctest test, run as "program --gtest_filter=Suite.*".
#
# Starting a test program costs about half a second (loading its libraries and the fonts), and most tests take a
# few milliseconds: one process per test made the start-ups most of the suite's time. A suite's tests share one
# process, as they do when a developer runs a program with a filter; programs whose tests each run for long (the
# tool's, which draw the gallery, and the journey) keep one process per test, so that ctest spreads them over cores.
#
# The tests are listed when ctest starts, from the program as built, like gtest_discover_tests' PRE_TEST mode.

set(ZELMORA_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZelmoraSuiteTestsList.cmake)

# zelmora_add_suite_tests(target TIMEOUT seconds ENVIRONMENT list [ONE_PER_TEST] [ALONE suite...])
# ALONE names suites whose tests still run one per process: they pass alone but not after one another.
function(zelmora_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "ONE_PER_TEST" "TIMEOUT" "ENVIRONMENT;ALONE")
  set(program "$<TARGET_FILE:${target}>")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(one_per_test OFF)
  if(ARG_ONE_PER_TEST)
    set(one_per_test ON)
  endif()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${list_file}]==] OR NOT [==[${list_file}]==] IS_NEWER_THAN [==[${program}]==]
     OR NOT [==[${list_file}]==] IS_NEWER_THAN [==[${ZELMORA_SUITE_TESTS_SCRIPT}]==])
    include([==[${ZELMORA_SUITE_TESTS_SCRIPT}]==])
    zelmora_list_suite_tests(
      PROGRAM [==[${program}]==]
      OUTPUT [==[${list_file}]==]
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      TIMEOUT [==[${ARG_TIMEOUT}]==]
      ENVIRONMENT ${ARG_ENVIRONMENT}
      ALONE ${ARG_ALONE}
      ONE_PER_TEST ${one_per_test})
  endif()
  include([==[${list_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
