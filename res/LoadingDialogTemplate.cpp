// IDD_LOADING: what is loading, a bar for how far it has come, and Cancel.

#include "platform/base/Messages.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

// The controls one a line, in template order, as a resource script lists them.
// clang-format off
const DialogItemTemplate kItems[] = {
    // helpId, exStyle, style, x, y, cx, cy, id, class, text, ordinal
    {0, 0, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 7, 7, 206, 18, IDC_LOADING_TEXT, "Static", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE, 7, 27, 206, 10, IDC_LOADING_PROGRESS, "msctls_progress32", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 163, 43, 50, 14, IDCANCEL, "Button", "Cancel", 0},
};
// clang-format on

}  // namespace

// clang-format off
const DialogTemplate kLoadingDialogTemplate = {
    IDD_LOADING,
    FALSE,  // classic template
    0,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0, 0, 220, 64,
    nullptr,
    nullptr,
    "Loading",
    8, 0, 0, 1,
    "MS Sans Serif",
    kItems,
    sizeof kItems / sizeof kItems[0],
};
// clang-format on
