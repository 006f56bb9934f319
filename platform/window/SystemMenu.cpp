/*
 * Keeps one menu per window that has the system-menu style and shows it as a Qt popup. The menu is
 * made on first request with Move, a separator and Close. A process-wide handle table hands out
 * the menu handles, and a mutex-guarded map from window to handle makes sure each window gets its
 * menu only once. Destroying the window removes both entries. A chosen item comes back to the
 * window as WM_SYSCOMMAND.
 */
#include "platform/window/detail/SystemMenu.h"

#include <QMenu>

#include <map>

#include "platform/base/HandleTable.h"
#include "platform/window/detail/WindowRecord.h"

// Clears the menu's private item list, so a reverted menu gets the defaults afresh instead of
// having them appended again.
struct MenuAccess {
    static void Reset(CMenu& menu) { menu.m_items.clear(); }
};

namespace mirelo {

namespace {

// Menus by handle, and the system menu of each window that has asked for one.
struct SystemMenus {
    HandleTable<HMENU, CMenu> menus;
    std::mutex mutex;
    std::map<HWND, HMENU> byWindow;
};

SystemMenus& Menus() {
    static SystemMenus menus;
    return menus;
}

// The system commands of a fixed-size dialog.
void FillDefaultSystemMenu(CMenu& menu) {
    MenuAccess::Reset(menu);
    menu.AppendMenu(MF_STRING, SC_MOVE, "&Move");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

// The window's system menu, made with the default items on first use.
HMENU MenuOfWindow(HWND hwnd) {
    SystemMenus& table = Menus();
    std::lock_guard<std::mutex> lock(table.mutex);
    // operator[] inserts a null handle the first time a window is seen, and the test below fills
    // it in; later calls find the same handle.
    HMENU& hmenu = table.byWindow[hwnd];
    if (!hmenu) {
        auto menu = std::make_shared<CMenu>();
        FillDefaultSystemMenu(*menu);
        hmenu = table.menus.Add(menu);
        menu->m_hMenu = hmenu;
    }
    return hmenu;
}

}  // namespace

CMenu* FindMenu(HMENU hmenu) {
    // The menu lives as long as its window, which belongs to the caller.
    return Menus().menus.Find(hmenu).get();
}

void ForgetSystemMenu(HWND hwnd) {
    SystemMenus& table = Menus();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.byWindow.find(hwnd);
    if (it == table.byWindow.end()) return;
    table.menus.Remove(it->second);
    table.byWindow.erase(it);
}

void ShowSystemMenu(HWND hwnd, const QPoint& globalPos) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record || !record->widget || !record->widget->isEnabled()) return;
    // Going through ::GetSystemMenu makes the default menu on first use and yields nothing for a
    // window without WS_SYSMENU.
    CMenu* menu = FindMenu(::GetSystemMenu(hwnd, FALSE));
    if (!menu) return;
    QMenu popup;
    for (const CMenu::Item& item : menu->Items()) {
        if (item.flags & MF_SEPARATOR) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(QString::fromUtf8(item.text.c_str()));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    // exec blocks in a nested event loop until an item is picked or the popup is dismissed; a
    // dismissal gives nullptr.
    QAction* chosen = popup.exec(globalPos);
    if (!chosen) return;
    const WPARAM id = static_cast<WPARAM>(chosen->data().toULongLong());
    ::SendMessage(hwnd, WM_SYSCOMMAND, id, MAKELPARAM(globalPos.x(), globalPos.y()));
}

}  // namespace mirelo

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    std::shared_ptr<mirelo::WindowRecord> record = mirelo::OwnedRecord(hWnd);
    if (!record || !(record->style & WS_SYSMENU)) return nullptr;
    HMENU hmenu = mirelo::MenuOfWindow(hWnd);
    // With bRevert the items go back to the defaults and no handle is returned, though the menu
    // keeps its handle.
    if (bRevert) {
        if (CMenu* menu = mirelo::FindMenu(hmenu)) mirelo::FillDefaultSystemMenu(*menu);
        return nullptr;
    }
    return hmenu;
}
