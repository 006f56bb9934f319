/*
 * Keeps every window's record in one list guarded by a mutex. Handles grow from 0x1010 upward, so
 * a removed handle never matches again. RegisterWidget creates each record on its owner thread,
 * installs that thread's sent-message waker, and copies the client size and minimised state that
 * other threads read through the getters. DestroyWindowTree tears a window down parent first:
 * WM_DESTROY, the children, GL surface retirement, detaching the CWnd, removal from the registry,
 * and finally deferred widget deletion.
 */
#include "platform/WindowRecord.h"

#include <QCoreApplication>
#include <QWindow>

#include <algorithm>

#include "platform/App.h"
#include "platform/GLSurface.h"

namespace mirelo {

WindowRegistry& WindowRegistry::Instance() {
    static WindowRegistry registry;
    return registry;
}

// The handle is written into the record under the lock, before any other thread can find it.
HWND WindowRegistry::Add(const std::shared_ptr<WindowRecord>& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next += 0x10;
    record->hwnd = reinterpret_cast<HWND>(m_next);
    m_records.push_back(record);
    return record->hwnd;
}

void WindowRegistry::Remove(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const auto& r) { return r->hwnd == hwnd; }),
                    m_records.end());
}

// A null handle finds nothing; otherwise the list is scanned in order.
std::shared_ptr<WindowRecord> WindowRegistry::Find(HWND hwnd) const {
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->hwnd == hwnd) return r;
    return nullptr;
}

// Returns the first child with that control id.
HWND WindowRegistry::FindChild(HWND parent, int controlId) const {
    if (!parent) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->parent == parent && r->controlId == controlId) return r->hwnd;
    return nullptr;
}

std::vector<HWND> WindowRegistry::Children(HWND parent) const {
    std::vector<HWND> children;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->parent == parent) children.push_back(r->hwnd);
    return children;
}

// Matches only windows owned by the calling thread.
HWND WindowRegistry::FromWidget(const QWidget* widget) const {
    if (!widget) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->ownerThread == std::this_thread::get_id() && r->widget == widget) return r->hwnd;
    return nullptr;
}

// An unknown handle changes nothing, as with the other setters.
void WindowRegistry::SetClientSize(HWND hwnd, int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_records)
        if (r->hwnd == hwnd) { r->clientWidth = width; r->clientHeight = height; }
}

void WindowRegistry::SetIconic(HWND hwnd, bool iconic) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_records)
        if (r->hwnd == hwnd) r->iconic = iconic;
}

void WindowRegistry::SetPermanent(HWND hwnd, CWnd* wnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_records)
        if (r->hwnd == hwnd) r->permanent = wnd;
}

CWnd* WindowRegistry::Permanent(HWND hwnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->hwnd == hwnd) return r->permanent;
    return nullptr;
}

std::shared_ptr<GLSurface> WindowRegistry::Surface(HWND hwnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->hwnd == hwnd) return r->surface;
    return nullptr;
}

void WindowRegistry::SetSurface(HWND hwnd, std::shared_ptr<GLSurface> surface) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_records)
        if (r->hwnd == hwnd) r->surface = std::move(surface);
}

bool WindowRegistry::ClientSize(HWND hwnd, int& width, int& height) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->hwnd == hwnd) { width = r->clientWidth; height = r->clientHeight; return true; }
    return false;
}

bool WindowRegistry::Iconic(HWND hwnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records)
        if (r->hwnd == hwnd) return r->iconic;
    return false;
}

// Returns null both for an unknown handle and for a window of another thread.
std::shared_ptr<WindowRecord> OwnedRecord(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hwnd);
    if (!record || record->ownerThread != std::this_thread::get_id()) return nullptr;
    return record;
}

// Sizes are in device pixels: a widget of 300 by 200 at ratio 1.5 gives 450 by 300. Only a
// top-level widget can be iconic.
void RefreshCopies(WindowRecord& record) {
    QWidget* w = record.widget;
    if (!w) return;
    const qreal ratio = w->devicePixelRatioF();
    WindowRegistry& registry = WindowRegistry::Instance();
    registry.SetClientSize(record.hwnd, qRound(w->width() * ratio), qRound(w->height() * ratio));
    registry.SetIconic(record.hwnd, w->isWindow() && (w->windowState() & Qt::WindowMinimized));
}

namespace {

// Wakes the user-interface thread's event loop for messages sent to it.
class SentMessageWaker : public QObject {
public:
    explicit SentMessageWaker(std::shared_ptr<ThreadQueue> queue) : m_queue(std::move(queue)) {}
    // An event of kType answers the messages other threads have sent and are waiting on; every
    // other event goes to QObject.
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        m_queue->AnswerPending();
        return true;
    }
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x4D1);

private:
    std::shared_ptr<ThreadQueue> m_queue;
};

// Runs once per thread and only when an application exists. Later calls on the same thread, with
// any queue, do nothing. The hook wakes the loop by posting an event to the waker.
void InstallWaker(const std::shared_ptr<ThreadQueue>& queue) {
    thread_local bool installed = false;
    if (installed || !QCoreApplication::instance()) return;
    installed = true;
    // The waker lives as long as the application; the hook is cleared when the
    // queue closes, so no event is posted to it afterwards.
    auto* waker = new SentMessageWaker(queue);
    // When the application is destroyed the hook is cleared, so no event is posted to the waker
    // after that.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [queue] { queue->SetEventLoopHook(nullptr); });
    waker->setParent(QCoreApplication::instance());
    queue->SetEventLoopHook([waker] { QCoreApplication::postEvent(waker, new QEvent(SentMessageWaker::kType)); });
}

}  // namespace

// Must be called on the thread that will own the widget, since that thread and its queue are
// stored as the owner.
HWND RegisterWidget(QWidget* widget, WindowKind kind, HWND parent, int controlId, DWORD style,
                    DWORD exStyle, ControlWindow* control) {
    auto record = std::make_shared<WindowRecord>();
    record->kind = kind;
    record->parent = parent;
    record->controlId = controlId;
    record->style = style;
    record->exStyle = exStyle;
    record->ownerThread = std::this_thread::get_id();
    record->ownerQueue = ThreadQueue::Current();
    record->widget = widget;
    record->control = control;
    InstallWaker(record->ownerQueue);
    HWND hwnd = WindowRegistry::Instance().Add(record);
    RefreshCopies(*record);
    return hwnd;
}

namespace {

// WM_DESTROY to the window, then to its children and owned windows; their
// records go, and the windows among them are collected for deletion.
void NotifyAndRemove(HWND hwnd, std::vector<QPointer<QWidget>>& windows) {
    // The window gets WM_DESTROY before its children. Its children are listed afterwards, so a
    // child added while it handled the message is destroyed too.
    DeliverMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : WindowRegistry::Instance().Children(hwnd)) NotifyAndRemove(child, windows);
    WindowRegistry& registry = WindowRegistry::Instance();
    if (std::shared_ptr<WindowRecord> record = registry.Find(hwnd); record && record->widget && record->widget->isWindow())
        windows.push_back(record->widget);
    if (std::shared_ptr<GLSurface> surface = registry.Surface(hwnd)) surface->Retire();
    // The CWnd's modal loop ends and it loses its handle, so it no longer refers to a window that
    // has gone.
    if (CWnd* wnd = registry.Permanent(hwnd)) {
        EndModalLoopOfWindow(wnd);
        wnd->m_hWnd = nullptr;
        // The main window going ends the application's event loop, if one runs.
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            QCoreApplication::quit();
        }
    }
    // The record is removed last, so handlers running during WM_DESTROY still find it.
    registry.Remove(hwnd);
}

}  // namespace

// Works only for a window of the calling thread. A root that is not top-level is collected here;
// top-level windows are collected inside NotifyAndRemove. Child widgets that are not windows go
// with their parent. QPointer skips widgets that are already deleted.
void DestroyWindowTree(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record) return;
    std::vector<QPointer<QWidget>> windows;
    if (record->widget && !record->widget->isWindow()) windows.push_back(record->widget);
    NotifyAndRemove(hwnd, windows);
    for (QWidget* widget : windows) {
        if (!widget) continue;
        // The widget may be inside one of its own event handlers right now,
        // so it goes once control is back in an event loop (or at the end of
        // DoModal); until then it is hidden and known to no handle.
        widget->hide();
        widget->deleteLater();
    }
}

}  // namespace mirelo
