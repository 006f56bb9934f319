#include "platform/window/detail/WindowRecord.h"

#include <QCoreApplication>
#include <QWindow>

#include <algorithm>

#include "platform/window/App.h"
#include "platform/window/WindowHooks.h"
#include "platform/window/detail/SentMessageWaker.h"

namespace mirelo {

WindowRegistry& WindowRegistry::Instance() {
    static WindowRegistry registry;
    return registry;
}

HWND WindowRegistry::Add(const std::shared_ptr<WindowRecord>& record) {
    // The record is complete before its handle is known to anyone but here.
    record->hwnd = m_records.Add(record);
    return record->hwnd;
}

void WindowRegistry::Remove(HWND hwnd) { m_records.Remove(hwnd); }

std::shared_ptr<WindowRecord> WindowRegistry::Find(HWND hwnd) const { return hwnd ? m_records.Find(hwnd) : nullptr; }

HWND WindowRegistry::FindChild(HWND parent, int controlId) const {
    if (!parent) return nullptr;
    return m_records.FindIf([&](const WindowRecord& r) { return r.parent == parent && r.controlId == controlId; });
}

std::vector<HWND> WindowRegistry::Children(HWND parent) const {
    return m_records.FindAll([&](const WindowRecord& r) { return r.parent == parent; });
}

HWND WindowRegistry::FromWidget(const QWidget* widget) const {
    if (!widget) return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    // Only the calling thread's records: their widgets are its own to read.
    return m_records.FindIf([&](const WindowRecord& r) { return r.ownerThread == self && r.widget == widget; });
}

void WindowRegistry::SetPermanent(HWND hwnd, CWnd* wnd) {
    if (std::shared_ptr<WindowRecord> record = Find(hwnd)) record->Write([&](auto& c) { c.permanent = wnd; });
}

CWnd* WindowRegistry::Permanent(HWND hwnd) const {
    std::shared_ptr<WindowRecord> record = Find(hwnd);
    return record ? record->Read().permanent : nullptr;
}

bool WindowRegistry::ClientSize(HWND hwnd, int& width, int& height) const {
    std::shared_ptr<WindowRecord> record = Find(hwnd);
    if (!record) return false;
    const WindowRecord::Copies copies = record->Read();
    width = copies.clientWidth;
    height = copies.clientHeight;
    return true;
}

bool WindowRegistry::Iconic(HWND hwnd) const {
    std::shared_ptr<WindowRecord> record = Find(hwnd);
    return record && record->Read().iconic;
}

WindowDestroyedHooks& WindowDestroyed() {
    static WindowDestroyedHooks hooks;
    return hooks;
}

QWidget* OwnedWidget(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    return record ? record->widget.data() : nullptr;
}

void RefreshWindowCopies(HWND hwnd) {
    if (std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd)) RefreshCopies(*record);
}

std::shared_ptr<WindowRecord> OwnedRecord(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hwnd);
    if (!record || record->ownerThread != std::this_thread::get_id()) return nullptr;
    return record;
}

void RefreshCopies(WindowRecord& record) {
    QWidget* w = record.widget;
    if (!w) return;
    const qreal ratio = w->devicePixelRatioF();
    const int width = qRound(w->width() * ratio);
    const int height = qRound(w->height() * ratio);
    const bool iconic = w->isWindow() && (w->windowState() & Qt::WindowMinimized);
    record.Write([&](WindowRecord::Copies& c) {
        c.clientWidth = width;
        c.clientHeight = height;
        c.iconic = iconic;
    });
}

HWND RegisterWidget(QWidget* widget, WindowKind kind, HWND parent, int controlId, DWORD style, DWORD exStyle,
                    ControlWindow* control) {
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
    InstallSentMessageWaker(record->ownerQueue);
    HWND hwnd = WindowRegistry::Instance().Add(record);
    RefreshCopies(*record);
    return hwnd;
}

namespace {

// WM_DESTROY to the window, then to its children and owned windows; their
// records go, and the windows among them are collected for deletion.
void NotifyAndRemove(HWND hwnd, std::vector<QPointer<QWidget>>& windows) {
    DeliverMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : WindowRegistry::Instance().Children(hwnd)) NotifyAndRemove(child, windows);
    WindowRegistry& registry = WindowRegistry::Instance();
    if (std::shared_ptr<WindowRecord> record = registry.Find(hwnd);
        record && record->widget && record->widget->isWindow())
        windows.push_back(record->widget);
    WindowDestroyed().Announce(hwnd);
    ForgetSystemMenu(hwnd);
    ForgetWindowIcons(hwnd);
    if (CWnd* wnd = registry.Permanent(hwnd)) {
        EndModalLoopOfWindow(wnd);
        wnd->m_hWnd = nullptr;
        // The main window going ends the application's event loop, if one runs.
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            QCoreApplication::quit();
        }
    }
    registry.Remove(hwnd);
}

}  // namespace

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
