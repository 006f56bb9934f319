/*
 * Implements CWnd and the free functions on window handles over the registry's records and their
 * Qt widgets. Every message reaches its handler through DeliverMessage, which runs only on the
 * window's own thread. It pushes the message on a per-thread stack so Default can replay it, then
 * calls the window's permanent CWnd or else the default procedure. ::SendMessage calls
 * DeliverMessage directly on the owning thread and through that thread's queue from any other.
 * Functions that read only a record's copied sizes or fixed fields work from any thread; the rest
 * go through OwnedRecord and fail elsewhere.
 */
#include "platform/window/Wnd.h"

#include <QApplication>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <map>

#include "platform/window/App.h"
#include "platform/window/Dialog.h"
#include "platform/window/detail/DeviceContext.h"
#include "platform/window/detail/SystemMenu.h"
#include "platform/window/detail/WindowRecord.h"

using mirelo::OwnedRecord;
using mirelo::WindowRecord;
using mirelo::WindowRegistry;

namespace mirelo {

namespace {

// One entry per message being handled on this thread; a handler that sends another message nests a
// second entry above the first.
thread_local std::vector<CurrentMessage> t_messages;

struct MessageScope {
    explicit MessageScope(const CurrentMessage& m) { t_messages.push_back(m); }
    // Popped on every exit, by return or exception, so once a nested send returns, Default sees
    // the outer message again.
    ~MessageScope() { t_messages.pop_back(); }
};

}  // namespace

const CurrentMessage* TopMessage() { return t_messages.empty() ? nullptr : &t_messages.back(); }

// The one place where a message meets its handler.
LRESULT DeliverMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window of another thread, or an unknown handle, yields 0 here; ::SendMessage routes such
    // messages to the owning thread first.
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record) return 0;
    MessageScope scope({hwnd, message, wParam, lParam});
    if (CWnd* wnd = WindowRegistry::Instance().Permanent(hwnd)) return wnd->WindowProc(message, wParam, lParam);
    return DefaultWindowProc(*record, message, wParam, lParam);
}

}  // namespace mirelo

// --- CWnd ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Only the object the registry holds as the window's own destroys it; a FromHandle wrapper or
    // a detached object leaves the window alone.
    if (m_hWnd && WindowRegistry::Instance().Permanent(m_hWnd) == this) mirelo::DestroyWindowTree(m_hWnd);
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hWnd);
    if (!record) return nullptr;
    if (record->ownerThread == std::this_thread::get_id())
        if (CWnd* wnd = WindowRegistry::Instance().Permanent(hWnd)) return wnd;
    // Wrappers for this thread, kept while the thread runs; they own nothing.
    struct Wrapper : CWnd {
        // Clearing the handle first means the base destructor finds nothing to destroy when the
        // thread's map goes.
        ~Wrapper() override { m_hWnd = nullptr; }
    };
    // Entries are never erased: each thread keeps one wrapper per handle, re-aimed at that handle
    // on each call.
    thread_local std::map<HWND, std::unique_ptr<Wrapper>> wrappers;
    std::unique_ptr<Wrapper>& wrapper = wrappers[hWnd];
    if (!wrapper) wrapper = std::make_unique<Wrapper>();
    wrapper->m_hWnd = hWnd;
    return wrapper.get();
}

// An unknown control ID gives a null handle, and FromHandle of null gives nullptr.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }

CString CWnd::GetWindowText() const {
    // The handler of WM_GETTEXT is given this 1024-byte size as its limit.
    char buffer[1024] = {};
    ::GetWindowText(m_hWnd, buffer, sizeof buffer);
    return CString(buffer);
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) { return mirelo::FindMenu(::GetSystemMenu(m_hWnd, bRevert)); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    // WM_SETICON's result is taken as the icon previously set for that size.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

BOOL CWnd::DestroyWindow() {
    // Fails off the owning thread or once the handle is gone, where DestroyWindowTree would do
    // nothing.
    if (!OwnedRecord(m_hWnd)) return FALSE;
    mirelo::DestroyWindowTree(m_hWnd);
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        // WM_COMMAND never goes through the map lookup below: an unhandled command falls to
        // DefWindowProc, and a handled one returns 0.
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    // Entries are looked up by message with a zero ID; the entry's function gets wParam and lParam
    // raw, and its return is the result.
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, 0);
    if (!entry) return FALSE;
    *pResult = entry->pfn(this, wParam, lParam);
    return TRUE;
}

// The command ID is the low word of wParam; the high word and lParam are not passed on.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(m_hWnd);
    return record ? mirelo::DefaultWindowProc(*record, message, wParam, lParam) : 0;
}

LRESULT CWnd::Default() {
    const mirelo::CurrentMessage* current = mirelo::TopMessage();
    // Outside any message there is nothing to replay, so the result is 0.
    return current ? DefWindowProc(current->message, current->wParam, current->lParam) : 0;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnClose() { Default(); }

HDC CWnd::BeginPaint(PAINTSTRUCT* ps) {
    HDC hdc = mirelo::BeginPaintDC(m_hWnd);
    if (ps) {
        *ps = PAINTSTRUCT();
        // Zeroed first; the whole client rectangle is then given as the area to paint.
        ps->hdc = hdc;
        ::GetClientRect(m_hWnd, &ps->rcPaint);
    }
    return hdc;
}

void CWnd::EndPaint(const PAINTSTRUCT* ps) {
    if (ps) mirelo::EndPaintDC(ps->hdc);
}

// --- Free functions ----------------------------------------------------------

HWND GetDlgItem(HWND hDlg, int nID) { return WindowRegistry::Instance().FindChild(hDlg, nID); }

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hWnd);
    if (!record) return 0;
    // On the owning thread the message is handled at once and may nest; from another thread,
    // DeliverMessage is run on the owner's queue through SendToOtherThread.
    if (record->ownerThread == std::this_thread::get_id()) return mirelo::DeliverMessage(hWnd, message, wParam, lParam);
    return mirelo::SendToOtherThread(record->ownerQueue, &mirelo::DeliverMessage, hWnd, message, wParam, lParam);
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    // Reads the record's size copies rather than the widget, which is what lets other threads call
    // this.
    int width = 0, height = 0;
    if (!lpRect || !WindowRegistry::Instance().ClientSize(hWnd, width, height)) return FALSE;
    *lpRect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    if (!lpRect || !record || !record->widget) return FALSE;
    QWidget* w = record->widget;
    const qreal ratio = w->devicePixelRatioF();
    // Scaled to device pixels. With a ratio of 2, an origin at (100, 50) and a 300 by 200 widget
    // give left 200, top 100, right 800 and bottom 500.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    lpRect->left = qRound(origin.x() * ratio);
    lpRect->top = qRound(origin.y() * ratio);
    lpRect->right = lpRect->left + qRound(w->width() * ratio);
    lpRect->bottom = lpRect->top + qRound(w->height() * ratio);
    return TRUE;
}

BOOL IsIconic(HWND hWnd) { return WindowRegistry::Instance().Iconic(hWnd) ? TRUE : FALSE; }
BOOL IsWindow(HWND hWnd) { return WindowRegistry::Instance().Find(hWnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    return record && record->widget && record->widget->isVisible() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    return record && record->widget && record->widget->isEnabled() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    if (!record || !record->widget) return FALSE;
    // Returns whether the window was disabled before the change, not whether the change worked.
    const BOOL wasDisabled = record->widget->isEnabled() ? FALSE : TRUE;
    record->widget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

HWND GetParent(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hWnd);
    return record ? record->parent : nullptr;
}

HWND GetFocus() {
    // Walks up from the focused widget to the nearest ancestor with a handle of this thread, since
    // the focus may sit in a child widget that has no handle.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HWND hwnd = WindowRegistry::Instance().FromWidget(w)) return hwnd;
    return nullptr;
}

HWND SetFocus(HWND hWnd) {
    // Taken before the focus moves, so the window that had it is returned.
    HWND previous = GetFocus();
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    if (!record || !record->widget) return nullptr;
    record->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

int GetDlgCtrlID(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = WindowRegistry::Instance().Find(hWnd);
    return record ? record->controlId : 0;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR text) {
    // A null text is sent as an empty string; TRUE or FALSE follows whatever the handling of
    // WM_SETTEXT returns.
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    // Emptied first, so the caller gets an empty string when nothing writes the buffer; the count
    // returned is the handler's.
    buffer[0] = '\0';
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDRAG:
    case SM_CYDRAG: {
        // How far the pointer moves with a button down before a press
        // becomes a drag: the desktop's distance, in device pixels.
        QScreen* screen = QGuiApplication::primaryScreen();
        const double ratio = screen ? screen->devicePixelRatio() : 1.0;
        // Rounded to the nearest pixel: a distance of 10 at a ratio of 1.25 gives 12.5 + 0.5, so
        // 13.
        return static_cast<int>(QGuiApplication::styleHints()->startDragDistance() * ratio + 0.5);
    }
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 0;
        // The screen's logical size times its ratio: 1920 by 1080 at a ratio of 2 gives 3840 by
        // 2160.
        const QSize size = screen->size() * screen->devicePixelRatio();
        return nIndex == SM_CXSCREEN ? size.width() : size.height();
    }
    default: return 0;
    }
}

unsigned long GetNativeWindowId(HWND hWnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hWnd);
    if (!record || !record->widget) return 0;
    // Always the top-level window's id, even for a child control's handle.
    return static_cast<unsigned long>(record->widget->window()->winId());
}

// --- CMenu -------------------------------------------------------------------

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem) {
    // Separators keep ID 0, and a null text is stored as empty.
    m_items.push_back(Item{nFlags, (nFlags & MF_SEPARATOR) ? 0 : nIDNewItem, lpszNewItem ? lpszNewItem : ""});
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        const bool named =
            (nCheck & MF_BYPOSITION) ? i == nIDCheckItem : !(item.flags & MF_SEPARATOR) && item.id == nIDCheckItem;
        if (!named) continue;
        const UINT before = item.flags & MF_CHECKED;
        // Only the MF_CHECKED bit changes; the item's other flags stay as they were.
        item.flags = (item.flags & ~static_cast<UINT>(MF_CHECKED)) | (nCheck & MF_CHECKED);
        return before;
    }
    return static_cast<UINT>(-1);
}
