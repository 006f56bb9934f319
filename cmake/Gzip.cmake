# Files compressed the way Debian installs documentation: gzip -9n, the best
# compression with no name or time stamp in the header, so that the same
# file always gives the same bytes.
include_guard(GLOBAL)
find_program(MIRELO_GZIP gzip REQUIRED)

# mirelo_gzip(TARGET FILE...): a target, built by default, that makes
# FILE.gz next to each FILE (files of the build folder).
function(mirelo_gzip target)
  set(compressed)
  foreach(file IN LISTS ARGN)
    add_custom_command(OUTPUT ${file}.gz
      COMMAND ${MIRELO_GZIP} -9nkf ${file}
      DEPENDS ${file}
      COMMENT "Compressing ${file}"
      VERBATIM)
    list(APPEND compressed ${file}.gz)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${compressed})
endfunction()
