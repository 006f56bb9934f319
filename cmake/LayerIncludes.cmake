# Include roots by layer.
#
# Sources name project headers by their path from the repository root
# ("platform/window/Wnd.h"), but no target gets the root itself as an include
# path. Each library gets a root of its own in the build tree, holding links
# to just the folders or files it is made of; its users see that root (and,
# through its public links, the roots of what it builds on). A header of a
# layer that a target does not build on is simply not there to include.

function(mirelo_layer_root target scope)
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${path}")
      message(FATAL_ERROR "${target}: ${path} is not in the source tree")
    endif()
    set(link "${root}/${path}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT IS_SYMLINK "${link}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${link}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
