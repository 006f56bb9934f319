/*
 * Builds and shows a window's system menu. GetSystemMenu creates or resets a per-window CMenu
 * holding Move, a separator and Close. ShowSystemMenu turns those items into a Qt popup and sends
 * the chosen command as WM_SYSCOMMAND.
 */
#include <QMenu>

#include "platform/DialogWindow.h"
#include "platform/WindowRecord.h"

// Empties the menu's items, so that refilling it gives one set of entries rather than two.
struct MenuAccess {
    static void Reset(CMenu& menu) { menu.m_items.clear(); }
};

namespace mirelo {

namespace {

// The system commands of a fixed-size dialog.
void FillDefaultSystemMenu(CMenu& menu) {
    MenuAccess::Reset(menu);
    menu.AppendMenu(MF_STRING, SC_MOVE, "&Move");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}

}  // namespace

// Shows nothing for a disabled window or one without WS_SYSMENU. exec blocks until the user
// chooses or dismisses. The command id travels in the action's data, and the popup's position is
// packed into lParam.
void ShowSystemMenu(HWND hwnd, const QPoint& globalPos) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record || !record->widget || !record->widget->isEnabled()) return;
    if (!::GetSystemMenu(hwnd, FALSE)) return;
    QMenu popup;
    for (const CMenu::Item& item : record->systemMenu->Items()) {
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
    QAction* chosen = popup.exec(globalPos);
    if (!chosen) return;
    const WPARAM id = static_cast<WPARAM>(chosen->data().toULongLong());
    ::SendMessage(hwnd, WM_SYSCOMMAND, id, MAKELPARAM(globalPos.x(), globalPos.y()));
}

}  // namespace mirelo

// Returns null without WS_SYSMENU. With bRevert the default items are restored and null is
// returned. The menu handle is the CMenu's own address.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    std::shared_ptr<mirelo::WindowRecord> record = mirelo::OwnedRecord(hWnd);
    if (!record || !(record->style & WS_SYSMENU)) return nullptr;
    if (!record->systemMenu || bRevert) {
        if (!record->systemMenu) record->systemMenu = std::make_unique<CMenu>();
        mirelo::FillDefaultSystemMenu(*record->systemMenu);
        record->systemMenu->m_hMenu = reinterpret_cast<HMENU>(record->systemMenu.get());
    }
    return bRevert ? nullptr : record->systemMenu->m_hMenu;
}
