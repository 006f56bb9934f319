// IDD_ABOUTBOX: the program's icon, its name and version, and OK.

#include "platform/base/Messages.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

// The controls one a line, in template order, as a resource script lists them.
// clang-format off
const DialogItemTemplate kItems[] = {
    // helpId, exStyle, style, x, y, cx, cy, id, class, text, ordinal
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 20, 20, IDC_STATIC, "Static", nullptr, IDR_MAINFRAME},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX, 40, 10, 119, 8, IDC_STATIC, "Static", "Mirelo Version 1.0", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 178, 7, 50, 14, IDOK, "Button", "OK", 0},
};
// clang-format on

}  // namespace

// clang-format off
const DialogTemplate kAboutDialogTemplate = {
    IDD_ABOUTBOX,
    FALSE,  // classic template
    0,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0, 0, 235, 55,
    nullptr,
    nullptr,
    "About Mirelo",
    8, 0, 0, 1,
    "MS Sans Serif",
    kItems,
    sizeof kItems / sizeof kItems[0],
};
// clang-format on
