// Device contexts: a window's own (GetDC), for OpenGL to draw on, and the
// paint DC of BeginPaint, which draws with the paint event's painter.

#include "platform/window/detail/DeviceContext.h"

#include "platform/base/HandleTable.h"
#include "platform/window/WindowHooks.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

HandleTable<HDC, DeviceContext>& DCs() {
    static HandleTable<HDC, DeviceContext> table;
    return table;
}

}  // namespace

std::shared_ptr<DeviceContext> FindDC(HDC hdc) { return DCs().Find(hdc); }

HDC BeginPaintDC(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->hwnd = hwnd;
    dc->painter = record->painter;
    dc->paint = true;
    return DCs().Add(std::move(dc));
}

void EndPaintDC(HDC hdc) {
    DCs().RemoveIf(hdc, [](const DeviceContext& dc) { return dc.paint; });
}

HWND WindowOfWindowDC(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = FindDC(hdc);
    return dc && !dc->paint ? dc->hwnd : nullptr;
}

}  // namespace mirelo

using namespace mirelo;

HDC GetDC(HWND hWnd) {
    if (!::IsWindow(hWnd)) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->hwnd = hWnd;
    return DCs().Add(std::move(dc));
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    // Only a window's own device context, and not one of a paint.
    return DCs().RemoveIf(hDC, [hWnd](const DeviceContext& dc) { return !dc.paint && dc.hwnd == hWnd; }) ? 1 : 0;
}

HWND WindowFromDC(HDC hDC) {
    std::shared_ptr<DeviceContext> dc = FindDC(hDC);
    return dc ? dc->hwnd : nullptr;
}
