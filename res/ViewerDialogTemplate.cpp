// IDD_VIEWER_DIALOG: the viewer, with the view area on the left and the
// controls on the right. Controls in tab order.

#include "platform/base/Messages.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

// The controls one a line, in template order, as a resource script lists them.
// clang-format off
const DialogItemTemplate kItems[] = {
    // helpId, exStyle, style, x, y, cx, cy, id, class, text, ordinal
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, 7, 7, 216, 203, IDC_VIEW_AREA, "Static", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 231, 36, 95, 11, IDC_INTERPOLATE_CHECK, "Button", "&Enable Interpolation", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 231, 50, 95, 11, IDC_DOF_CHECK, "Button", "E&nable Depth of Field", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 231, 66, 69, 10, IDC_STATIC, "Static", "&Depth of Field", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 231, 79, 149, 16, IDC_DOF_SLIDER, "msctls_trackbar32", "Slider1", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 231, 100, 69, 10, IDC_STATIC, "Static", "&Focal Distance", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 231, 113, 149, 16, IDC_FOCUS_SLIDER, "msctls_trackbar32", "Slider1", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 231, 134, 69, 10, IDC_STATIC, "Static", "&Translate X", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 231, 147, 149, 16, IDC_TRANSLATE_X_SLIDER, "msctls_trackbar32", "Slider1", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 231, 169, 69, 10, IDC_STATIC, "Static", "T&ranslate Y", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 231, 182, 149, 16, IDC_TRANSLATE_Y_SLIDER, "msctls_trackbar32", "Slider1", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 330, 7, 50, 14, IDOK, "Button", "OK", 0},
};
// clang-format on

}  // namespace

// clang-format off
const DialogTemplate kViewerDialogTemplate = {
    IDD_VIEWER_DIALOG,
    TRUE,  // extended template
    0,     // help identifier
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    0, 0, 387, 217,
    nullptr,  // no menu
    nullptr,  // the default dialog class
    "Light Field Viewer",
    8, 0, 0, 1,  // 8 point, default weight, not italic, DEFAULT_CHARSET
    "MS Sans Serif",
    kItems,
    sizeof kItems / sizeof kItems[0],
};
// clang-format on
