/*
 * Implements the Win32-shaped device-context, pixel-format and rendering-context calls on Qt.
 * Device contexts and rendering contexts are records in two handle tables. A window's GLSurface is
 * made by SetPixelFormat and kept in the window registry; it holds the native QWindow, its format
 * and an exposure flag, guarded by its mutex. The calls run in this order: GetDC,
 * ChoosePixelFormat, SetPixelFormat once per window, then wglCreateContext, wglMakeCurrent,
 * SwapBuffers each pass, and finally wglMakeCurrent(nullptr) and wglDeleteContext, all on one
 * thread. Each thread's current context is a thread_local handle, and the context records the
 * surface it is current on.
 */
#include "platform/Graphics.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>

#include <mutex>

#include "platform/DeviceContext.h"
#include "platform/HandleTable.h"
#include "platform/GLSurface.h"
#include "platform/WindowRecord.h"

namespace mirelo {

namespace {

// --- Device contexts ---------------------------------------------------------

HandleTable<HDC, DeviceContext>& DCs() {
    // A function-local static, built on first use. Add steps the counter before handing out a
    // value, so the first DC handle is 0x2010 and no handle is ever null.
    static HandleTable<HDC, DeviceContext> table(0x2000);
    return table;
}

// --- Rendering contexts --------------------------------------------------------

struct RenderContext {
    // The context is owned here and deleted by wglDeleteContext. owner is the creating thread, and
    // wglMakeCurrent refuses every other thread. surface is set by wglMakeCurrent and dropped by
    // ReleaseCurrent, so a non-null surface means the context is current somewhere.
    QOpenGLContext* context = nullptr;
    std::thread::id owner;
    std::shared_ptr<GLSurface> surface;  // the surface it is current on, while current
};

HandleTable<HGLRC, RenderContext>& RCs() {
    static HandleTable<HGLRC, RenderContext> table(0x3000);
    return table;
}

std::shared_ptr<RenderContext> FindRC(HGLRC hrc) {
    return RCs().Find(hrc);
}

// The handle of the context current on this thread, or null. ReleaseThreadGraphics reads it when
// the thread ends.
thread_local HGLRC t_current = nullptr;

// Paint DCs have no GL surface. A window whose pixel format has not been set has a null surface in
// the registry, so this also returns null for it.
std::shared_ptr<GLSurface> SurfaceOf(HDC hdc) {
    std::shared_ptr<DeviceContext> dc = FindDC(hdc);
    if (!dc || dc->paint) return nullptr;
    return WindowRegistry::Instance().Surface(dc->hwnd);
}

// Keeps the surface's exposure copy up to date on the user-interface thread.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(std::shared_ptr<GLSurface> surface, QObject* parent) : QObject(parent), m_surface(std::move(surface)) {}
    // Returns false so the window still receives every event. The flag is refreshed on Expose,
    // Hide and Show, and SwapBuffers reads it on the render thread to skip windows that are not on
    // screen.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Hide || event->type() == QEvent::Show)
            m_surface->exposed = static_cast<QWindow*>(watched)->isExposed();
        return false;
    }

private:
    std::shared_ptr<GLSurface> m_surface;
};

// Keeps the surface covering its host's client area.
class HostWatcher : public QObject {
public:
    HostWatcher(QWidget* container, QObject* parent) : QObject(parent), m_container(container) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // On each resize of the host, the container is set to the host's new rect, so the GL
        // window keeps covering the whole client area.
        if (event->type() == QEvent::Resize) m_container->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* m_container;
};

// A null descriptor gives false. A format is accepted only when it draws to a window, supports
// OpenGL and is RGBA.
bool Supported(const PIXELFORMATDESCRIPTOR* ppfd) {
    return ppfd && (ppfd->dwFlags & PFD_DRAW_TO_WINDOW) && (ppfd->dwFlags & PFD_SUPPORT_OPENGL) &&
           ppfd->iPixelType == PFD_TYPE_RGBA;
}

// The formats the layer offers: index 1 double-buffered, index 2 single-buffered.
constexpr int kFormatCount = 2;

// Only the depth size comes from the descriptor; colour is always 8/8/8 with no alpha. Example:
// index 1 with cDepthBits 24 gives a double-buffered format with a 24-bit depth buffer.
QSurfaceFormat SurfaceFormatFor(int index, const PIXELFORMATDESCRIPTOR& pfd) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);  // glDrawPixels stays available
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(pfd.cDepthBits);
    format.setStencilBufferSize(0);
    format.setSamples(0);
    format.setSwapBehavior(index == 1 ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    format.setSwapInterval(0);  // present every pass without waiting for the display
    return format;
}

// With no current context, FindRC(nullptr) finds nothing, because handles are never null, and only
// t_current is cleared. Dropping rc->surface is what wglDeleteContext checks to tell whether a
// context is current.
void ReleaseCurrent() {
    std::shared_ptr<RenderContext> rc = FindRC(t_current);
    if (rc && rc->context) rc->context->doneCurrent();
    if (rc) rc->surface.reset();
    t_current = nullptr;
}

}  // namespace

std::shared_ptr<DeviceContext> FindDC(HDC hdc) {
    return DCs().Find(hdc);
}

// Works only for a window owned by the calling thread. The painter is copied from the record,
// which holds one only while a paint event runs.
HDC BeginPaintDC(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->hwnd = hwnd;
    dc->painter = record->painter;
    dc->paint = true;
    return DCs().Add(std::move(dc));
}

// Removes only paint DCs, so a handle that came from GetDC survives this call.
void EndPaintDC(HDC hdc) {
    DCs().RemoveIf(hdc, [](const DeviceContext& dc) { return dc.paint; });
}

// Does nothing when no context is current on the thread.
void ReleaseThreadGraphics() {
    if (t_current) ReleaseCurrent();
}

}  // namespace mirelo

using namespace mirelo;

// Each call adds a new handle, even for the same window, and each one stays in the table until
// ReleaseDC.
HDC GetDC(HWND hWnd) {
    if (!::IsWindow(hWnd)) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->hwnd = hWnd;
    return DCs().Add(std::move(dc));
}

// Returns 1 when the handle was removed and 0 otherwise.
int ReleaseDC(HWND hWnd, HDC hDC) {
    // Only a window's own device context, and not one of a paint.
    return DCs().RemoveIf(hDC, [hWnd](const DeviceContext& dc) { return !dc.paint && dc.hwnd == hWnd; }) ? 1 : 0;
}

HWND WindowFromDC(HDC hDC) {
    std::shared_ptr<DeviceContext> dc = FindDC(hDC);
    return dc ? dc->hwnd : nullptr;
}

// A descriptor with PFD_DOUBLEBUFFER maps to format 1 and any other to format 2. The result is 0
// for a paint DC, a window that is gone, or an unsupported descriptor.
int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR* ppfd) {
    std::shared_ptr<DeviceContext> dc = FindDC(hDC);
    if (!dc || dc->paint || !::IsWindow(dc->hwnd) || !Supported(ppfd)) return 0;
    return (ppfd->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 2;
}

// Fails on a paint DC, on a format index outside 1..kFormatCount, and on any window that already
// has a surface.
BOOL SetPixelFormat(HDC hDC, int iPixelFormat, const PIXELFORMATDESCRIPTOR* ppfd) {
    std::shared_ptr<DeviceContext> dc = FindDC(hDC);
    if (!dc || dc->paint || !ppfd || iPixelFormat < 1 || iPixelFormat > kFormatCount) return FALSE;
    std::shared_ptr<WindowRecord> record = OwnedRecord(dc->hwnd);  // windows are made on their own thread
    if (!record || !record->widget || record->surface) return FALSE;  // a window's format is set once
    QWidget* host = record->widget;

    auto surface = std::make_shared<GLSurface>();
    surface->pixelFormat = iPixelFormat;
    surface->format = SurfaceFormatFor(iPixelFormat, *ppfd);

    // A native GL window covering the host's client area.
    auto* window = new QWindow();
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(surface->format);
    window->setFlag(Qt::WindowTransparentForInput, true);
    // The container is a child of the host, and the two watchers below are children of the
    // container, so all of them are deleted with it.
    QWidget* container = QWidget::createWindowContainer(window, host);
    container->setFocusPolicy(Qt::NoFocus);
    container->setGeometry(host->rect());
    container->show();
    window->create();
    window->installEventFilter(new ExposeWatcher(surface, container));
    host->installEventFilter(new HostWatcher(container, container));
    {
        // The window and its first exposure state are published under the surface's mutex.
        // wglCreateContext, wglMakeCurrent and SwapBuffers take that mutex before they read
        // window.
        std::lock_guard<std::mutex> lock(surface->mutex);
        surface->window = window;
        surface->exposed = window->isExposed();
    }
    // The surface is registered last, so SurfaceOf finds it only once its window is set.
    WindowRegistry::Instance().SetSurface(dc->hwnd, surface);
    RefreshCopies(*record);
    return TRUE;
}

int GetPixelFormat(HDC hDC) {
    std::shared_ptr<GLSurface> surface = SurfaceOf(hDC);
    return surface ? surface->pixelFormat : 0;
}

// Returns null when the window has no pixel format, when its window has been cleared, or when the
// context cannot be created. The context gets the same format as the window.
HGLRC wglCreateContext(HDC hDC) {
    std::shared_ptr<GLSurface> surface = SurfaceOf(hDC);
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
    return RCs().Add(std::move(rc));
}

// A null hRC releases whatever is current, and hDC is then ignored.
BOOL wglMakeCurrent(HDC hDC, HGLRC hRC) {
    if (!hRC) {
        ReleaseCurrent();
        return TRUE;
    }
    std::shared_ptr<RenderContext> rc = FindRC(hRC);
    std::shared_ptr<GLSurface> surface = SurfaceOf(hDC);
    if (!rc || !surface || rc->owner != std::this_thread::get_id()) return FALSE;
    // A different context that is current on this thread is released before the new one is made
    // current.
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

// A context current on the calling thread is released first. One whose surface is set while it is
// not current here is current on another thread, and is left alone.
BOOL wglDeleteContext(HGLRC hRC) {
    std::shared_ptr<RenderContext> rc = FindRC(hRC);
    if (!rc) return FALSE;
    if (hRC == t_current) ReleaseCurrent();
    else if (rc->surface) return FALSE;  // current on another thread
    // The handle is removed before the context is deleted, so no lookup can return a deleted
    // context.
    RCs().Remove(hRC);
    delete rc->context;
    rc->context = nullptr;
    // Qt retires a context's group with deleteLater; a render thread has no
    // event loop to carry that out, so it is done here.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }

// Swaps only through the calling thread's current context, and only for the DC whose surface that
// context is current on.
BOOL SwapBuffers(HDC hDC) {
    std::shared_ptr<RenderContext> rc = FindRC(t_current);
    std::shared_ptr<GLSurface> surface = SurfaceOf(hDC);
    if (!rc || !surface || rc->surface != surface) return FALSE;
    std::lock_guard<std::mutex> lock(surface->mutex);
    if (!surface->window) return FALSE;
    // A window that is not on screen yet (the dialog is shown after its
    // initialisation) takes no swap; the next pass presents again.
    if (!surface->exposed) return TRUE;
    rc->context->swapBuffers(surface->window);
    return TRUE;
}
