#pragma once

// What the dialog window hands on of the mouse, the keys and drops.
// Internal to the layer.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace mirelo {

// The virtual key of a key event, 0 for a key the layer does not name.
WPARAM VirtualKeyOf(const QKeyEvent& event);

// Offers a key press to the dialog's PreTranslateMessage (focused: the
// control that has the focus, or the dialog); true when it took the key.
bool PreTranslateKey(HWND dialog, HWND focused, const QKeyEvent& event);

// The mouse messages of a dialog: the press, move or release of an event on
// widget, whose position is in widget's coordinates. False when the event
// is not one the dialog hears (another button than the left).
bool SendMouseMessage(HWND dialog, const QWidget& widget, const QMouseEvent& event);
void SendWheelMessage(HWND dialog, const QWidget& widget, const QWheelEvent& event);

// Hands dropped files to the window as WM_DROPFILES.
void SendDroppedFiles(HWND hwnd, const std::vector<std::string>& paths);
// Whether the window takes dropped files (DragAcceptFiles).
bool AcceptsDroppedFiles(HWND hwnd);

}  // namespace mirelo
