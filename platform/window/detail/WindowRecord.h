#pragma once

// The window part's record of every window and the registry that maps
// handles to records: this is where Qt meets the handles.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/HandleTable.h"
#include "platform/thread/ThreadQueue.h"
#include "platform/window/Wnd.h"

namespace mirelo {

enum class WindowKind { Dialog, Static, Button, Edit, Trackbar, Progress };

// Behaviour of a control's class behind its messages (implemented by the
// control widgets).
class ControlWindow {
public:
    virtual ~ControlWindow() = default;
    // The control's own handling of a message; handled is false when the
    // control has nothing to do with it.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// What the window part knows of one window. The other parts keep their own
// records by handle: the system menu (SystemMenu.cpp), the icons
// (Icon.cpp) and the GL surface (the GL part).
struct WindowRecord {
    // Fixed once the window is registered; any thread may read them.
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::Static;
    HWND parent = nullptr;
    int controlId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::thread::id ownerThread;
    std::shared_ptr<ThreadQueue> ownerQueue;

    // Owner thread only.
    QPointer<QWidget> widget;
    ControlWindow* control = nullptr;
    UINT templateId = 0;          // a dialog's template number (its help context)
    QPainter* painter = nullptr;  // set while a paint event runs

    // Copies for other threads: written by the owner thread, read by any
    // thread, under the record's own lock.
    struct Copies {
        CWnd* permanent = nullptr;
        int clientWidth = 0;  // device pixels
        int clientHeight = 0;
        bool iconic = false;
    };
    Copies Read() const {
        std::lock_guard<std::mutex> lock(m_copiesMutex);
        return m_copies;
    }
    template <typename Change>
    void Write(Change change) {
        std::lock_guard<std::mutex> lock(m_copiesMutex);
        change(m_copies);
    }

private:
    mutable std::mutex m_copiesMutex;
    Copies m_copies;
};

// The registry of windows. Handles are never reused, so a stale handle
// finds nothing.
class WindowRegistry {
public:
    static WindowRegistry& Instance();

    HWND Add(const std::shared_ptr<WindowRecord>& record);
    void Remove(HWND hwnd);
    std::shared_ptr<WindowRecord> Find(HWND hwnd) const;
    HWND FindChild(HWND parent, int controlId) const;
    std::vector<HWND> Children(HWND parent) const;  // in the order they were made
    HWND FromWidget(const QWidget* widget) const;   // among the calling thread's windows

    // Copies for other threads.
    void SetPermanent(HWND hwnd, CWnd* wnd);
    CWnd* Permanent(HWND hwnd) const;
    bool ClientSize(HWND hwnd, int& width, int& height) const;
    bool Iconic(HWND hwnd) const;

private:
    HandleTable<HWND, WindowRecord> m_records;
};

// The record of a window owned by the calling thread, or nullptr.
std::shared_ptr<WindowRecord> OwnedRecord(HWND hwnd);

// Updates the size and state copies from the widget (owner thread).
void RefreshCopies(WindowRecord& record);

// Registers a widget as a window of the calling thread.
HWND RegisterWidget(QWidget* widget, WindowKind kind, HWND parent, int controlId, DWORD style, DWORD exStyle,
                    ControlWindow* control);

// Tears down a window: WM_DESTROY to it and its children (parent first), then
// the records go and the widgets are deleted. Owner thread only.
void DestroyWindowTree(HWND hwnd);

// The records that the system menu and the icons keep of a window, which go
// with it.
void ForgetSystemMenu(HWND hwnd);
void ForgetWindowIcons(HWND hwnd);

// Ends the modal loop of a dialog whose window is being destroyed.
void EndModalLoopOfWindow(CWnd* wnd);

// Hands a message to its window on the calling thread, which owns it: the
// window's own object (its message map, then the default handling), or the
// default handling of its class when no object is attached.
LRESULT DeliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The default handling of a message for the window's class.
LRESULT DefaultWindowProc(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogDefaultProc(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);

// The message being handled on this thread (for Default()).
struct CurrentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
const CurrentMessage* TopMessage();

}  // namespace mirelo
