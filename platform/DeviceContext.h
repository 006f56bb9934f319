#pragma once

// Device contexts: a window's DC (GetDC), which OpenGL draws on, and the
// paint DC of BeginPaint, which draws with a painter while a paint event
// runs. Internal to the layer.

#include <QPainter>

#include <memory>

#include "platform/Types.h"

namespace mirelo {

struct DeviceContext {
    HWND hwnd = nullptr;
    QPainter* painter = nullptr;  // paint DCs only; null outside a paint event
    bool paint = false;
};

std::shared_ptr<DeviceContext> FindDC(HDC hdc);
HDC BeginPaintDC(HWND hwnd);
void EndPaintDC(HDC hdc);

// Releases the calling thread's current rendering context, if any (at thread end).
void ReleaseThreadGraphics();

}  // namespace mirelo
