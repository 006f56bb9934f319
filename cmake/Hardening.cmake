# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): checked buffer functions, stack canaries, a read-only
# relocation table bound at start-up, and position-independent programs.
# None of it changes floating-point arithmetic. MIRELO_HARDENING_LEVEL says
# what the build got (full, partial or none), for the package's tests.
option(MIRELO_HARDENING "Build with Debian's hardening flags" ON)
set(MIRELO_HARDENING_LEVEL none)
if(NOT MIRELO_HARDENING)
  return()
endif()

# The checked buffer functions need the optimiser, and a sanitizer's
# interceptors do not see them: ASan would miss the overflows it is there to
# find. Debug, sanitizer and fuzz builds go without. -U first, so that a
# compiler that defines the macro itself does not warn of a second one.
set(MIRELO_HARDENING_LEVEL partial)
if(NOT MIRELO_SANITIZE AND NOT MIRELO_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(MIRELO_HARDENING_LEVEL full)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Position-independent programs, with the libraries they link compiled the
# same way (-fPIE, as a compiler that makes PIE by default does), not as
# shared-library code: -fPIC would keep the compiler from inlining the
# libraries' own functions into each other.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  add_compile_options("$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;STATIC_LIBRARY;OBJECT_LIBRARY>:-fPIE>")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
endif()
