// Rendering contexts, made current on one thread, and buffer swaps.

#include "platform/gl/Graphics.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <mutex>
#include <thread>

#include "platform/base/HandleTable.h"
#include "platform/gl/detail/GLSurface.h"
#include "platform/thread/ThreadEnd.h"

namespace mirelo {

namespace {

struct RenderContext {
    QOpenGLContext* context = nullptr;
    std::thread::id owner;
    std::shared_ptr<GLSurface> surface;  // the surface it is current on, while current
};

HandleTable<HGLRC, RenderContext>& RCs() {
    static HandleTable<HGLRC, RenderContext> table;
    return table;
}

std::shared_ptr<RenderContext> FindRC(HGLRC hrc) { return RCs().Find(hrc); }

thread_local HGLRC t_current = nullptr;

void ReleaseCurrent() {
    std::shared_ptr<RenderContext> rc = FindRC(t_current);
    if (rc && rc->context) rc->context->doneCurrent();
    if (rc) rc->surface.reset();
    t_current = nullptr;
}

// Announced as a CWinThread ends: its current context, if any, is released.
void ReleaseThreadContext() {
    if (t_current) ReleaseCurrent();
}

}  // namespace

}  // namespace mirelo

using namespace mirelo;

HGLRC wglCreateContext(HDC hDC) {
    std::shared_ptr<GLSurface> surface = SurfaceOfDC(hDC);
    if (!surface) return nullptr;
    auto rc = std::make_shared<RenderContext>();
    {
        std::lock_guard<std::mutex> lock(surface->mutex);
        if (!surface->window) return nullptr;
        // The context belongs to the calling thread: only it may make it current.
        rc->context = new QOpenGLContext();
        rc->context->setFormat(surface->format);
        if (!rc->context->create()) {
            delete rc->context;
            return nullptr;
        }
    }
    rc->owner = std::this_thread::get_id();
    // A thread that ends with its context current releases it.
    ThreadEnding().Add(&ReleaseThreadContext);
    return RCs().Add(std::move(rc));
}

BOOL wglMakeCurrent(HDC hDC, HGLRC hRC) {
    if (!hRC) {
        ReleaseCurrent();
        return TRUE;
    }
    std::shared_ptr<RenderContext> rc = FindRC(hRC);
    std::shared_ptr<GLSurface> surface = SurfaceOfDC(hDC);
    if (!rc || !surface || rc->owner != std::this_thread::get_id()) return FALSE;
    if (t_current && t_current != hRC) ReleaseCurrent();
    std::lock_guard<std::mutex> lock(surface->mutex);
    if (!surface->window || !rc->context->makeCurrent(surface->window)) {
        t_current = nullptr;
        return FALSE;
    }
    rc->surface = surface;
    t_current = hRC;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC hRC) {
    std::shared_ptr<RenderContext> rc = FindRC(hRC);
    if (!rc) return FALSE;
    if (hRC == t_current)
        ReleaseCurrent();
    else if (rc->surface)
        return FALSE;  // current on another thread
    RCs().Remove(hRC);
    delete rc->context;
    rc->context = nullptr;
    // Qt retires a context's group with deleteLater; a render thread has no
    // event loop to carry that out, so it is done here.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }

BOOL SwapBuffers(HDC hDC) {
    std::shared_ptr<RenderContext> rc = FindRC(t_current);
    std::shared_ptr<GLSurface> surface = SurfaceOfDC(hDC);
    if (!rc || !surface || rc->surface != surface) return FALSE;
    std::lock_guard<std::mutex> lock(surface->mutex);
    if (!surface->window) return FALSE;
    // A window that is not on screen yet (the dialog is shown after its
    // initialisation) takes no swap; the next pass presents again.
    if (!surface->exposed) return TRUE;
    rc->context->swapBuffers(surface->window);
    return TRUE;
}
