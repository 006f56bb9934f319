#pragma once

// The program's resources as plain data: dialog templates, the string
// table, icons (ICO file bytes) and the version record. Every type here is
// an aggregate of constants, so tables of them are built before any code
// runs and can be handed to the layer at any time.

#include <cstddef>

#include "platform/base/Types.h"

// One control of a dialog template. Positions and sizes are in dialog units.
struct DialogItemTemplate {
    DWORD helpId;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    int id;                 // control identifier; -1 (IDC_STATIC) for none
    const char* className;  // "Static", "Button", "msctls_trackbar32"
    const char* text;       // the control's text, or nullptr when textOrdinal is used
    WORD textOrdinal;       // a resource number in place of text (the icon of SS_ICON); 0 for none
};

// A dialog template: the window and its controls in tab and creation order.
struct DialogTemplate {
    UINT id;
    BOOL extended;  // extended template (carries a help identifier and font weight)
    DWORD helpId;
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    const char* menu;       // nullptr: no menu
    const char* className;  // nullptr: the default dialog class
    const char* caption;
    WORD pointSize;  // font size, with DS_SETFONT
    WORD weight;
    BYTE italic;
    BYTE charset;
    const char* typeface;
    const DialogItemTemplate* items;
    std::size_t itemCount;
};

// One entry of the string table.
struct StringResource {
    UINT id;
    const char* text;
};

// One icon resource: the bytes of a standard ICO file.
struct IconResource {
    UINT id;
    const unsigned char* bytes;
    std::size_t size;
};

// The fixed part of the version record.
#define VOS__WINDOWS32 0x00000004L
#define VFT_APP 0x00000001L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL

struct VersionString {
    const char* name;
    const char* value;
};

struct VersionInfo {
    WORD fileVersion[4];  // most significant first: 1, 0, 0, 1
    WORD productVersion[4];
    DWORD fileFlagsMask;
    DWORD fileFlags;
    DWORD fileOS;
    DWORD fileType;
    DWORD fileSubtype;
    WORD language;  // of the one string block, and of the translation entry
    WORD codePage;
    const VersionString* strings;
    std::size_t stringCount;
};

// Everything one program carries. Any of the arrays may be empty.
struct ResourceTable {
    const DialogTemplate* const* dialogs;
    std::size_t dialogCount;
    const StringResource* strings;
    std::size_t stringCount;
    const IconResource* icons;
    std::size_t iconCount;
    const VersionInfo* version;  // nullptr: no version record
};

// Makes a program's resources known to the layer. Tables are searched in
// the order they were registered; registering the same table twice has no
// further effect. Safe to call during static initialisation.
void AfxRegisterResources(const ResourceTable& table);

// Lookups over every registered table; nullptr when the identifier is unknown.
const DialogTemplate* AfxFindDialogTemplate(UINT id);
const StringResource* AfxFindString(UINT id);
const IconResource* AfxFindIconResource(UINT id);
const VersionInfo* AfxGetVersionInfo();
