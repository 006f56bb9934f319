#pragma once

// Device contexts: a window's DC (GetDC), which OpenGL draws on, and the
// paint DC of BeginPaint, which draws with a painter while a paint event
// runs.

#include <QPainter>

#include <memory>

#include "platform/base/Types.h"

namespace mirelo {

struct DeviceContext {
    HWND hwnd = nullptr;
    QPainter* painter = nullptr;  // paint DCs only; null outside a paint event
    bool paint = false;
};

std::shared_ptr<DeviceContext> FindDC(HDC hdc);
HDC BeginPaintDC(HWND hwnd);
void EndPaintDC(HDC hdc);

}  // namespace mirelo
