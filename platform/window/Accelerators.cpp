// Accelerator tables: key presses turned into commands.

#include <vector>

#include "platform/base/HandleTable.h"
#include "platform/window/Input.h"
#include "platform/window/Wnd.h"

namespace mirelo {

namespace {

// A copy of the caller's entries; the caller's array is not needed after creation.
struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

HandleTable<HACCEL, AcceleratorTable>& Tables() {
    static HandleTable<HACCEL, AcceleratorTable> tables;
    return tables;
}

// The modifiers held now, as accelerator flags.
BYTE HeldModifiers() {
    BYTE held = 0;
    // A negative GetKeyState means the key is down.
    if (GetKeyState(VK_SHIFT) < 0) held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) held |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) held |= FALT;
    return held;
}

}  // namespace

}  // namespace mirelo

HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel) {
    // A null array or a count of zero or less creates no table.
    if (!paccel || cAccel <= 0) return nullptr;
    auto table = std::make_shared<mirelo::AcceleratorTable>();
    table->entries.assign(paccel, paccel + cAccel);
    return mirelo::Tables().Add(std::move(table));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) { return mirelo::Tables().Remove(hAccel) ? TRUE : FALSE; }

int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg) {
    // The shared_ptr keeps the table alive through the loop even if its handle is removed
    // meanwhile.
    std::shared_ptr<mirelo::AcceleratorTable> table = mirelo::Tables().Find(hAccTable);
    if (!table || !lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return 0;
    const BYTE held = mirelo::HeldModifiers();
    for (const ACCEL& entry : table->entries) {
        // Only virtual-key entries: the layer delivers no character messages.
        if (!(entry.fVirt & FVIRTKEY) || entry.key != lpMsg->wParam) continue;
        // The modifiers must match exactly: an entry with FCONTROL does not fire while Ctrl+Shift
        // is held.
        if ((entry.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
        ::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        // The first matching entry wins. Its command is sent with high word 1, and delivery
        // finishes before this returns.
        return 1;
    }
    return 0;
}
