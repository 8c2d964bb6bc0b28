# The layering check run over a tree made to break it (broken/): it must
# fail and report exactly the breaks listed in broken/expected.txt, each at
# its file and line, and nothing about the files that keep their layer.
cmake_minimum_required(VERSION 3.20)

set(here ${CMAKE_CURRENT_LIST_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${here}/broken -P ${here}/check_layering.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the layering:\n${out}${err}")
endif()

string(REGEX MATCHALL "[a-z/_]+\\.(h|cpp):[0-9]+: [^\n]*" found "${err}")
list(SORT found)
file(STRINGS ${here}/broken/expected.txt expected)
list(SORT expected)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found "${found}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "reported:\n  ${found}\nexpected:\n  ${expected}")
endif()
