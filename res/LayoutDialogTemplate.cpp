// IDD_LAYOUT: how the views of a folder or an image are laid out, when
// nothing in it tells: a grid of files, a mosaic or a lenslet image, with
// their numbers.

#include "platform/base/Messages.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kNumber = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER;

// The controls one a line, in template order, as a resource script lists them.
// clang-format off
const DialogItemTemplate kItems[] = {
    // helpId, exStyle, style, x, y, cx, cy, id, class, text, ordinal
    {0, 0, kLabel | SS_NOPREFIX, 7, 7, 216, 18, IDC_LAYOUT_TEXT, "Static", "", 0},
    {0, 0, kRadio, 7, 28, 216, 10, IDC_LAYOUT_GRID, "Button", "&Grid: a folder of views, one file each", 0},
    {0, 0, kRadio, 7, 40, 216, 10, IDC_LAYOUT_MOSAIC, "Button", "&Mosaic: the views tiled in one image", 0},
    {0, 0, kLabel, 19, 56, 58, 8, IDC_STATIC, "Static", "&Views across:", 0},
    {0, 0, kNumber, 78, 54, 30, 12, IDC_LAYOUT_COLUMNS, "Edit", "", 0},
    {0, 0, kLabel, 116, 56, 26, 8, IDC_STATIC, "Static", "d&own:", 0},
    {0, 0, kNumber, 143, 54, 30, 12, IDC_LAYOUT_ROWS, "Edit", "", 0},
    {0, 0, kRadio, 7, 72, 216, 10, IDC_LAYOUT_LENSLET, "Button", "&Lenslet: a block of pixels per microlens", 0},
    {0, 0, kLabel, 19, 88, 84, 8, IDC_STATIC, "Static", "&Pixels per microlens:", 0},
    {0, 0, kNumber, 104, 86, 30, 12, IDC_LAYOUT_PITCH, "Edit", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 119, 106, 50, 14, IDOK, "Button", "OK", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 173, 106, 50, 14, IDCANCEL, "Button", "Cancel", 0},
};
// clang-format on

}  // namespace

// clang-format off
const DialogTemplate kLayoutDialogTemplate = {
    IDD_LAYOUT,
    FALSE,  // classic template
    0,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0, 0, 230, 127,
    nullptr,
    nullptr,
    "Layout of the Views",
    8, 0, 0, 1,
    "MS Sans Serif",
    kItems,
    sizeof kItems / sizeof kItems[0],
};
// clang-format on
