# Writes a C++ source that holds a file's bytes as an icon resource.
# Usage: cmake -DINPUT=<file or empty> -DOUTPUT=<cpp> -DRESOURCE_ID=<id> -P EmbedFile.cmake
# With no input file the icon table is empty, and loading the icon gives none.

set(bytes "")
set(count 0)
if(INPUT AND EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
endif()

if(count GREATER 0)
  set(body "const unsigned char kIconBytes[] = {\n    ${bytes}\n};\n\n}  // namespace\n\nconst IconResource kIconTable[] = {{${RESOURCE_ID}, kIconBytes, sizeof kIconBytes}};\nconst std::size_t kIconTableSize = 1;\n")
else()
  set(body "}  // namespace\n\nconst IconResource kIconTable[] = {{${RESOURCE_ID}, nullptr, 0}};\nconst std::size_t kIconTableSize = 0;\n")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from the icon file by EmbedFile.cmake: do not edit.\n\n#include \"res/Resources.h\"\n\nnamespace {\n\n${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
