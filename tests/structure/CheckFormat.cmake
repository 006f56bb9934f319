# Fails, naming the files, when a C++ source of the tree is not formatted as
# .clang-format says. Usage: cmake -DCLANG_FORMAT=... -DROOT=... -P CheckFormat.cmake
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h
  ${ROOT}/import/*.cpp ${ROOT}/import/*.h ${ROOT}/lightfield/*.cpp ${ROOT}/lightfield/*.h
  ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/render/*.cpp ${ROOT}/render/*.h
  ${ROOT}/res/*.cpp ${ROOT}/res/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
  ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
# One run for all files; each complaint starts with "file:line:col: error".
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error" places "${complaints}")
  set(unformatted "")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
    list(APPEND unformatted ${file})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " names)
  message(FATAL_ERROR "not formatted as .clang-format says (run clang-format -i on them):\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "${count} C++ files keep the style of .clang-format")
