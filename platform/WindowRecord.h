#pragma once

// The layer's record of every window and the registry that maps handles to
// records. Internal to the layer: this is where Qt meets the handles.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SentMessages.h"
#include "platform/Wnd.h"

namespace mirelo {

struct GLSurface;

enum class WindowKind { Dialog, Static, Button, Trackbar };

// Behaviour of a control's class behind its messages (implemented by the
// control widgets).
class ControlWindow {
public:
    virtual ~ControlWindow() = default;
    // The control's own handling of a message; handled is false when the
    // control has nothing to do with it.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

struct WindowRecord {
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
    std::unique_ptr<CMenu> systemMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    UINT templateId = 0;
    QPainter* painter = nullptr;  // set while a paint event runs

    // Read by any thread under the registry's lock; written by the owner thread.
    CWnd* permanent = nullptr;
    int clientWidth = 0;   // device pixels
    int clientHeight = 0;
    bool iconic = false;
    std::shared_ptr<GLSurface> surface;
};

// The registry. Handles are never reused, so a stale handle finds nothing.
class WindowRegistry {
public:
    static WindowRegistry& Instance();

    HWND Add(const std::shared_ptr<WindowRecord>& record);
    void Remove(HWND hwnd);
    std::shared_ptr<WindowRecord> Find(HWND hwnd) const;
    HWND FindChild(HWND parent, int controlId) const;
    std::vector<HWND> Children(HWND parent) const;
    HWND FromWidget(const QWidget* widget) const;

    // Copies for other threads.
    void SetClientSize(HWND hwnd, int width, int height);
    void SetIconic(HWND hwnd, bool iconic);
    void SetPermanent(HWND hwnd, CWnd* wnd);
    CWnd* Permanent(HWND hwnd) const;
    std::shared_ptr<GLSurface> Surface(HWND hwnd) const;
    void SetSurface(HWND hwnd, std::shared_ptr<GLSurface> surface);
    bool ClientSize(HWND hwnd, int& width, int& height) const;
    bool Iconic(HWND hwnd) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<WindowRecord>> m_records;  // few windows: a list is enough
    std::uintptr_t m_next = 0x1000;
};

// The record of a window owned by the calling thread, or nullptr.
std::shared_ptr<WindowRecord> OwnedRecord(HWND hwnd);

// Updates the size and state copies from the widget (owner thread).
void RefreshCopies(WindowRecord& record);

// Registers a widget as a window of the calling thread.
HWND RegisterWidget(QWidget* widget, WindowKind kind, HWND parent, int controlId, DWORD style,
                    DWORD exStyle, ControlWindow* control);

// Tears down a window: WM_DESTROY to it and its children (parent first), then
// the records go and the widgets are deleted. Owner thread only.
void DestroyWindowTree(HWND hwnd);

// Ends the modal loop of a dialog whose window is being destroyed.
void EndModalLoopOfWindow(CWnd* wnd);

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
