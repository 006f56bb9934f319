// The default handling of messages, per window class.

#include <QWindow>

#include "platform/window/detail/Controls.h"
#include "platform/window/detail/Icon.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

// Returns the top-level window that holds the record's widget, or null when the record has no
// widget. The system commands act on that top-level window, not on a child control.
QWidget* TopLevel(WindowRecord& record) { return record.widget ? record.widget->window() : nullptr; }

// Handling that every window shares.
LRESULT CommonDefaultProc(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = record.widget;
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before the compare. Unknown commands
        // return 0.
        switch (wParam & 0xFFF0) {
        // Close becomes WM_CLOSE sent to the same window, so DialogDefaultProc or the window's own
        // handlers decide how it goes.
        case SC_CLOSE: return ::SendMessage(record.hwnd, WM_CLOSE, 0, 0);
        case SC_MOVE:
            // startSystemMove needs the native window, hence the windowHandle check.
            if (QWidget* top = TopLevel(record); top && top->windowHandle()) top->windowHandle()->startSystemMove();
            return 0;
        case SC_MINIMIZE:
            if (QWidget* top = TopLevel(record)) top->showMinimized();
            return 0;
        case SC_RESTORE:
            if (QWidget* top = TopLevel(record)) top->showNormal();
            return 0;
        default: return 0;
        }
    // Outside dialogs, WM_CLOSE destroys the window tree straight away.
    case WM_CLOSE: DestroyWindowTree(record.hwnd); return 0;
    case WM_SETICON: {
        const IconSize size = wParam == ICON_BIG ? IconSize::Big : IconSize::Small;
        // Icons are stored per size, and the earlier icon of that size is the result. The Qt icon
        // of a top-level widget is then rebuilt from both stored sizes.
        const HICON previous = SetWindowIcon(record.hwnd, size, reinterpret_cast<HICON>(lParam));
        if (widget && widget->isWindow())
            widget->setWindowIcon(
                IconSet(WindowIcon(record.hwnd, IconSize::Big), WindowIcon(record.hwnd, IconSize::Small)));
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(WindowIcon(record.hwnd, wParam == ICON_BIG ? IconSize::Big : IconSize::Small));
    case WM_SETTEXT:
        if (widget && widget->isWindow())
            widget->setWindowTitle(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // With no widget the title is empty, so the result reports no text.
        QString title = widget ? widget->windowTitle() : QString();
        LRESULT result = 0;
        HandleTextMessage(title, message, wParam, lParam, result);
        return result;
    }
    // Returning 1 reports the background as erased.
    case WM_ERASEBKGND: return 1;
    default: return 0;
    }
}

}  // namespace

LRESULT DialogDefaultProc(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    // IDCANCEL goes out with the Cancel button's handle, which is null when there is none, and its
    // map usually reaches OnCancel.
    if (message == WM_CLOSE) {
        // A dialog closes by its Cancel command; its handlers end it.
        ::SendMessage(record.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(record.hwnd, IDCANCEL)));
        return 0;
    }
    return CommonDefaultProc(record, message, wParam, lParam);
}

LRESULT DefaultWindowProc(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    // Dialogs skip control handling entirely.
    if (record.kind == WindowKind::Dialog) return DialogDefaultProc(record, message, wParam, lParam);
    if (record.control) {
        bool handled = false;
        const LRESULT result = record.control->HandleMessage(message, wParam, lParam, handled);
        // A control's result is used only when it marks the message handled.
        if (handled) return result;
    }
    return CommonDefaultProc(record, message, wParam, lParam);
}

}  // namespace mirelo
