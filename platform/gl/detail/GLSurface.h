#pragma once

// The native GL window that SetPixelFormat places over a window's client
// area. The user-interface thread creates and retires it; the render thread
// draws on it under its lock.

#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/base/Types.h"

namespace mirelo {

struct GLSurface {
    std::mutex mutex;
    QWindow* window = nullptr;     // nullptr once its window has been destroyed
    QWidget* container = nullptr;  // the widget that holds window, gone with it
    QSurfaceFormat format;
    int pixelFormat = 0;
    std::atomic<bool> exposed{false};  // a copy the user-interface thread keeps

    void Retire() {
        std::lock_guard<std::mutex> lock(mutex);
        window = nullptr;
        container = nullptr;
        exposed = false;
    }
};

// The surface of a window's own device context, once SetPixelFormat has
// given it one; nullptr otherwise, and for paint DCs.
std::shared_ptr<GLSurface> SurfaceOfDC(HDC hdc);

}  // namespace mirelo
