# The program's version comes from its version record, res/VersionInfo.cpp:
# the record's file version, its first {major, minor, patch, build}. The
# project takes it from here, and through it the tools, the manual pages and
# the package; the viewer reads the record itself.
get_filename_component(MIRELO_VERSION_RECORD "${CMAKE_CURRENT_LIST_DIR}/../res/VersionInfo.cpp" ABSOLUTE)
file(READ "${MIRELO_VERSION_RECORD}" record)
if(NOT record MATCHES "kVersionInfo = {[ \t\r\n]*{([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)}")
  message(FATAL_ERROR "no file version {major, minor, patch, build} in ${MIRELO_VERSION_RECORD}")
endif()
set(MIRELO_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
# Editing the record configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MIRELO_VERSION_RECORD}")
