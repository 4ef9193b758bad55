# Run at build time after a test binary is linked, as CMake's own GoogleTest
# discovery does: asks the binary for its tests and writes one ctest entry
# per test into OUTPUT.
#   -D TEST_BINARY=<binary> -D OUTPUT=<file> -D KIND=<core|gui> -D TIMEOUT=<s>
#
# An entry is named <folder>/<file>/<Suite.Test> (folder under tests/, file
# name without "_test.cpp"), runs that one test, and is labelled with the
# folder and the kind, so `ctest -L link`, `ctest -L gui`, `ctest -R flash`
# and `ctest -R WaitFor` each pick a group.
execute_process(COMMAND ${TEST_BINARY} --qv_list_tests
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} could not list its tests (${result}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) ([^ ]+) ([^ ]+)$")
    continue()
  endif()
  set(test "${CMAKE_MATCH_1}")
  set(folder "${CMAKE_MATCH_2}")
  set(file "${CMAKE_MATCH_3}")
  set(labels "${KIND}")
  set(name "${test}")
  if(NOT folder STREQUAL "-")
    set(labels "${folder};${KIND}")
    set(name "${folder}/${file}/${test}")
  endif()
  string(APPEND content
    "add_test(\"${name}\" \"${TEST_BINARY}\" \"--gtest_filter=${test}\")\n"
    "set_tests_properties(\"${name}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${TIMEOUT})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} listed no tests")
endif()
file(WRITE ${OUTPUT} "${content}")
