#pragma once

// What the layer's GL part may use of the windows: it hears of a window's
// end, finds the widget of a window it gives a surface to, and maps a
// window's device context to its window. For the layer, not the program.

#include <QWidget>

#include "platform/base/HookList.h"
#include "platform/base/Types.h"

namespace mirelo {

// Announced on the window's own thread while it is destroyed, after
// WM_DESTROY and before its handle stops finding it.
using WindowDestroyedHooks = HookList<HWND>;
WindowDestroyedHooks& WindowDestroyed();

// The widget of a window of the calling thread, or nullptr.
QWidget* OwnedWidget(HWND hwnd);

// Takes the size copies that other threads read afresh from the widget.
void RefreshWindowCopies(HWND hwnd);

// The window of a device context from GetDC; nullptr for the device context
// of a paint and for unknown handles.
HWND WindowOfWindowDC(HDC hdc);

}  // namespace mirelo
