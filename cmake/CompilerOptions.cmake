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
