# Warnings, exact floating point, and the optional sanitizers.

add_compile_options(-Wall -Wextra)

# The arithmetic is part of the behaviour: no fused multiply-add and no
# value-changing optimisations may alter a result.
add_compile_options(-ffp-contract=off -fno-fast-math)

set(MIRELO_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
if(MIRELO_SANITIZE)
  add_compile_options(-fsanitize=${MIRELO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MIRELO_SANITIZE})
  # The sanitizers' instrumentation makes GCC see uninitialised values in
  # libstdc++'s own headers (std::function inside <regex>) that are not there.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# The fuzz build (clang only, see tests/fuzz): every library instrumented for
# libFuzzer's coverage and checked by ASan and UBSan; only the fuzzers link
# libFuzzer itself.
option(MIRELO_FUZZ "Build the libFuzzer targets of tests/fuzz, not the program and its tests" OFF)
if(MIRELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MIRELO_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(MIRELO_SANITIZE)
    message(FATAL_ERROR "MIRELO_FUZZ brings its own sanitizers: leave MIRELO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
