# The Debian package: cpack -G DEB in the build folder makes
# mirelo_VERSION_ARCH.deb of what cmake --install puts under /usr. Its
# dependencies are the shared libraries' packages, as dpkg-shlibdeps finds
# them in the programs.
set(MIRELO_PACKAGE_MAINTAINER "Mirelo developers <mirelo@mirelo.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for 4D light fields")
# The extended description, in the lines of the package's control file
# (cpack indents them): at most 79 columns each.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Mirelo shows a 4D light field: a grid of photographs of one scene, taken\n"
  "from a grid of camera positions. Its virtual camera moves across the camera\n"
  "plane, and a synthetic aperture sets the depth of field and the plane in\n"
  "focus.\n"
  "\n"
  "Companion tools write a sample light field, render stills, and pack folders\n"
  "or images of views into light field files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIRELO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's plugins are loaded, not linked: TIFF and WebP views, and Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-wayland")
set(CPACK_STRIP_FILES ON)

# What Debian asks of every package's documentation folder: the licence, in
# its machine-readable form, and the changelog, compressed. The changelog of
# a package built from its own source tree (a native package) is
# changelog.gz.
include(${CMAKE_CURRENT_LIST_DIR}/Gzip.cmake)
set(MIRELO_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/mirelo)
configure_file(${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog COPYONLY)
mirelo_gzip(mirelo_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${MIRELO_PACKAGE_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${MIRELO_PACKAGE_DOCDIR})
include(CPack)
