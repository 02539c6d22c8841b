# Writes SUITES_FILE: one test per suite of the test program TEST_PROGRAM, which runs that suite's tests
# in one process (--gtest_filter=Suite.*). Run after each link of the program.
execute_process(COMMAND "${TEST_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# The listing names each suite on a line of its own ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
# its tests indented below it.
string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( .*)?$")
        set(name "${CMAKE_MATCH_1}.*")
        string(APPEND tests "add_test([==[${name}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
                            "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 900)\n")
    endif()
endforeach()
if(tests STREQUAL "")
    message(FATAL_ERROR "${TEST_PROGRAM} lists no suites:\n${listing}")
endif()
file(WRITE "${SUITES_FILE}" "${tests}")
