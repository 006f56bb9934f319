// The version record: 1.0.0.1, an application for 32-bit Windows, one
// string block for US English in Unicode (code page 1200). The program's one
// version: the build reads the file version below (cmake/RecordVersion.cmake)
// for the tools, the manual pages and the package.

#include "res/Resources.h"

namespace {

const VersionString kStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Mirelo"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Mirelo"},
    {"LegalCopyright", ""},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Mirelo"},
    {"ProductName", "Mirelo"},
    {"ProductVersion", "1, 0, 0, 1"},
};

}  // namespace

const VersionInfo kVersionInfo = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    VS_FFI_FILEFLAGSMASK,
    0,  // no flags
    VOS__WINDOWS32,
    VFT_APP,
    0,
    0x0409,
    1200,
    kStrings,
    sizeof kStrings / sizeof kStrings[0],
};
