// The mouse and the keys: the capture, key states, points between client
// areas and the screen, and the messages the dialog window sends for them.

#include "platform/window/Input.h"

#include <QGuiApplication>

#include "platform/window/detail/Input.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

// The window with the capture; the user-interface thread's own.
thread_local HWND t_capture = nullptr;

// Builds MK_* flags from Qt's button and modifier state; Alt has no MK_ flag and is left out.
WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// A point of widget, in device pixels of the dialog's client area.
POINT DevicePointIn(HWND dialog, const QWidget& widget, QPointF position) {
    // Maps through global coordinates so that a point on a child widget lands in the dialog's
    // client area, then scales by the dialog's ratio: at 1.5, a local point of (10.2, 20) becomes
    // (15, 30). An unknown dialog leaves the point in the widget's own logical units.
    std::shared_ptr<WindowRecord> record = OwnedRecord(dialog);
    QWidget* target = record ? record->widget.data() : nullptr;
    const QPointF local = target ? target->mapFromGlobal(widget.mapToGlobal(position)) : position;
    const qreal ratio = target ? target->devicePixelRatioF() : 1.0;
    POINT p;
    p.x = qRound(local.x() * ratio);
    p.y = qRound(local.y() * ratio);
    return p;
}

}  // namespace

WPARAM VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // Qt's letter, digit and F1 to F12 codes run in order, as the VK codes do, so an offset maps
    // them: Qt::Key_C becomes 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<WPARAM>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    // 0 marks a key with no mapping, which PreTranslateKey passes on untouched.
    default: return 0;
    }
}

bool PreTranslateKey(HWND dialog, HWND focused, const QKeyEvent& event) {
    // Only a window with a permanent CWnd has a PreTranslateMessage to call.
    CWnd* wnd = WindowRegistry::Instance().Permanent(dialog);
    const WPARAM vk = VirtualKeyOf(event);
    if (!wnd || vk == 0) return false;
    MSG msg;
    msg.hwnd = focused ? focused : dialog;
    msg.message = (event.modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = vk;
    // Bit 30 is set for an auto-repeated press, telling a handler the key was already down.
    msg.lParam = 1 | (event.isAutoRepeat() ? (1 << 30) : 0);  // the repeat count and the previous state
    return wnd->PreTranslateMessage(&msg) != FALSE;
}

bool SendMouseMessage(HWND dialog, const QWidget& widget, const QMouseEvent& event) {
    UINT message = WM_MOUSEMOVE;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double-click arrives as a second WM_LBUTTONDOWN; the other buttons return false so
        // that Qt handles them.
        if (event.button() != Qt::LeftButton) return false;
        message = WM_LBUTTONDOWN;
        break;
    case QEvent::MouseButtonRelease:
        if (event.button() != Qt::LeftButton) return false;
        message = WM_LBUTTONUP;
        break;
    case QEvent::MouseMove: break;
    default: return false;
    }
    const POINT p = DevicePointIn(dialog, widget, event.position());
    ::SendMessage(dialog, message, MouseKeyState(event.buttons(), event.modifiers()), MAKELPARAM(p.x, p.y));
    return true;
}

void SendWheelMessage(HWND dialog, const QWidget& widget, const QWheelEvent& event) {
    const int delta = event.angleDelta().y();
    // A purely horizontal wheel turn has no vertical delta and sends nothing.
    if (delta == 0) return;
    const POINT p = DevicePointIn(dialog, widget, event.position());
    // WM_MOUSEWHEEL carries a screen point, so the client point is moved by the dialog's origin.
    // The delta rides in wParam's high word, 120 for a typical notch.
    POINT screen = p;
    ::ClientToScreen(dialog, &screen);
    ::SendMessage(dialog, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyState(event.buttons(), event.modifiers()), delta),
                  MAKELPARAM(screen.x, screen.y));
}

}  // namespace mirelo

using mirelo::OwnedRecord;
using mirelo::WindowRecord;

HWND SetCapture(HWND hWnd) {
    const HWND previous = GetCapture();
    // A handle with no record is ignored and the capture stays as it was, yet the previous capture
    // is still returned.
    if (OwnedRecord(hWnd)) mirelo::t_capture = hWnd;
    return previous;
}

BOOL ReleaseCapture() {
    const HWND had = GetCapture();
    // Cleared before the message is sent, so a WM_CAPTURECHANGED handler already sees no capture.
    mirelo::t_capture = nullptr;
    if (had) ::SendMessage(had, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    // A window that has gone holds no capture.
    if (mirelo::t_capture && !OwnedRecord(mirelo::t_capture)) mirelo::t_capture = nullptr;
    return mirelo::t_capture;
}

short GetKeyState(int nVirtKey) {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    Qt::KeyboardModifier wanted = Qt::NoModifier;
    switch (nVirtKey) {
    case VK_SHIFT: wanted = Qt::ShiftModifier; break;
    case VK_CONTROL: wanted = Qt::ControlModifier; break;
    case VK_MENU: wanted = Qt::AltModifier; break;
    default: return 0;
    }
    // Reads Qt's modifier state at the time of the call. A key that is down gives 0x8000, which as
    // a short is negative, so callers can test for < 0.
    return (modifiers & wanted) ? static_cast<short>(0x8000) : 0;
}

namespace {

// The client area's top-left corner on the screen, in device pixels.
bool ClientOrigin(HWND hWnd, POINT& origin) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    if (!record || !record->widget) return false;
    QWidget* w = record->widget;
    const qreal ratio = w->devicePixelRatioF();
    // The widget's top-left in global logical units, scaled by its ratio: (100, 50) at ratio 2
    // gives an origin of (200, 100).
    const QPoint global = w->mapToGlobal(QPoint(0, 0));
    origin.x = qRound(global.x() * ratio);
    origin.y = qRound(global.y() * ratio);
    return true;
}

}  // namespace

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    POINT origin;
    if (!lpPoint || !ClientOrigin(hWnd, origin)) return FALSE;
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    POINT origin;
    if (!lpPoint || !ClientOrigin(hWnd, origin)) return FALSE;
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

// --- CWnd's side -------------------------------------------------------------

void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

// Each corner goes through the point conversion on its own; for an unknown window both come back
// unchanged, so the rectangle keeps its values.
void CWnd::ScreenToClient(LPRECT lpRect) const {
    if (!lpRect) return;
    POINT topLeft{lpRect->left, lpRect->top};
    POINT bottomRight{lpRect->right, lpRect->bottom};
    ::ScreenToClient(m_hWnd, &topLeft);
    ::ScreenToClient(m_hWnd, &bottomRight);
    *lpRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

// By default no message is taken here, so key presses go on to their normal handling.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// The default handling's result is passed back as whether the wheel was handled.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
