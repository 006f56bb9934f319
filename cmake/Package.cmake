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
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Mirelo shows a 4D light field, a grid of photographs of one scene taken from a grid of camera positions. "
  "The virtual camera moves across the camera plane, and a synthetic aperture sets the depth of field and "
  "the plane in focus. Companion tools write a sample light field, render stills and pack folders or "
  "images of views into light field files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIRELO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's plugins are loaded, not linked: TIFF and WebP views, and Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
