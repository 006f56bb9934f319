#pragma once

// The system menus of windows, by menu handle.

#include <QPoint>

#include "platform/window/Wnd.h"

namespace mirelo {

// The menu behind a handle of GetSystemMenu, or nullptr.
CMenu* FindMenu(HMENU hmenu);

// Opens the window's system menu at a point on the screen; the chosen item
// goes to the window as WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd, const QPoint& globalPos);

}  // namespace mirelo
