#pragma once

// Windows: CWnd, the wrapper of a window handle with its message map, the
// system menu's CMenu, and the free functions on raw handles.
//
// Threads: a window belongs to the thread that created it (the user-interface
// thread). ::GetDlgItem, ::GetClientRect, ::IsIconic, ::IsWindow and
// ::SendMessage may be called from any thread; the rest from the window's
// own thread only (elsewhere they do nothing and report failure).

#include <memory>
#include <string>
#include <vector>

#include "platform/base/MessageMap.h"
#include "platform/base/Types.h"

class CMenu;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
    DECLARE_MESSAGE_MAP()
public:
    CWnd();
    ~CWnd() override;  // destroys a window this object still owns

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The control with this identifier, wrapped for the calling thread; the
    // wrapper stays valid while that thread runs. nullptr when there is none.
    CWnd* GetDlgItem(int nID) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    BOOL IsIconic() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    void SetWindowText(LPCTSTR text);
    CString GetWindowText() const;
    CWnd* SetFocus();
    CMenu* GetSystemMenu(BOOL bRevert);
    HDC BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(const PAINTSTRUCT* ps);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    CWnd* SetCapture();
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    void DragAcceptFiles(BOOL bAccept = TRUE);
    // A message box over this window, modal to it: the text, titled with
    // lpszCaption (the application's name when null). Returns IDOK once closed.
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    virtual BOOL DestroyWindow();

    // Sees each key press of the window's dialog before the dialog and its
    // controls do (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt, to the focused
    // control); TRUE takes the key.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Handles one message: the map first, the default handling otherwise.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the window's class, for the given message.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();

    // The wrapper this thread uses for a handle (the window's own object on
    // its own thread, else a wrapper kept for the calling thread).
    static CWnd* FromHandle(HWND hWnd);

    // Base handlers: each gives the message its default handling.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    void OnSysCommand(UINT nID, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnClose();
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnCaptureChanged(CWnd* pWnd);
    void OnDropFiles(HDROP hDropInfo);

protected:
    // Called for WM_COMMAND: the map's ON_COMMAND entries.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Called for every message; TRUE with *pResult set when a map entry took it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    friend struct WndAccess;
};

// A menu: an ordered list of items. The system menu of a dialog is a popup
// that the layer shows on a right click on the dialog's background and on
// Alt+Space; choosing an item sends WM_SYSCOMMAND with its identifier.
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT_PTR id;
        std::string text;
    };

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
    // Shows or hides an item's check mark: nCheck is MF_CHECKED or
    // MF_UNCHECKED, with MF_BYPOSITION to name the item by its place rather
    // than its command. The item's state before, or (UINT)-1 with no such item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }
    const std::vector<Item>& Items() const { return m_items; }

    HMENU m_hMenu = nullptr;

private:
    std::vector<Item> m_items;
    friend struct MenuAccess;
};

// Free functions on raw handles.
HWND GetDlgItem(HWND hDlg, int nID);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);  // device pixels; left = top = 0
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);  // device pixels, on the screen
BOOL IsIconic(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
HWND GetParent(HWND hWnd);
HWND GetFocus();
HWND SetFocus(HWND hWnd);
int GetDlgCtrlID(HWND hWnd);
BOOL SetWindowText(HWND hWnd, LPCTSTR text);
int GetWindowText(HWND hWnd, char* buffer, int maxCount);
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
int GetSystemMetrics(int nIndex);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
HICON LoadIcon(HINSTANCE hInstance, UINT id);
// A window's device context, which OpenGL draws on once it has a pixel format.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);  // 1 when the DC was the window's and is released
HWND WindowFromDC(HDC hDC);         // hInstance is ignored: the program's own resources
// WM_TIMER to the window every uElapse milliseconds (at least 10) until
// KillTimer; setting a timer again restarts it. The callback is ignored.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
// The X11 window id of a top-level window, for tools that drive the screen.
unsigned long GetNativeWindowId(HWND hWnd);
