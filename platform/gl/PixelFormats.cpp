// Pixel formats: the formats the layer offers, and the native GL window that
// SetPixelFormat places over a window's client area.

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <mutex>

#include "platform/gl/Graphics.h"
#include "platform/gl/detail/GLSurface.h"
#include "platform/window/WindowHooks.h"
#include "platform/window/Wnd.h"

namespace mirelo {

namespace {

// The surfaces by window. The window part announces a window's end, and its
// surface is retired then, so no thread draws on a window that has gone.
struct SurfaceTable {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<GLSurface>> byWindow;
};

SurfaceTable& Surfaces() {
    static SurfaceTable table;
    return table;
}

std::shared_ptr<GLSurface> SurfaceOfWindow(HWND hwnd) {
    SurfaceTable& table = Surfaces();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.byWindow.find(hwnd);
    return it == table.byWindow.end() ? nullptr : it->second;
}

void RetireSurface(HWND hwnd) {
    std::shared_ptr<GLSurface> surface;
    {
        SurfaceTable& table = Surfaces();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.byWindow.find(hwnd);
        if (it == table.byWindow.end()) return;
        surface = std::move(it->second);
        table.byWindow.erase(it);
    }
    surface->Retire();
}

void AddSurface(HWND hwnd, std::shared_ptr<GLSurface> surface) {
    WindowDestroyed().Add(&RetireSurface);
    SurfaceTable& table = Surfaces();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.byWindow[hwnd] = std::move(surface);
}

// Keeps the surface's exposure copy up to date on the user-interface thread.
// The GL window counts as on screen when Qt exposes it, or when it is shown
// and its top-level window is exposed. The second holds on Wayland, where
// the GL window is a subsurface: one shown before its top-level's first
// configure never gets an expose of its own (only the top-level does), yet
// the compositor maps it with the top-level.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(std::shared_ptr<GLSurface> surface, QWindow* view, QObject* parent)
        : QObject(parent), m_surface(std::move(surface)), m_view(view) {
        m_view->installEventFilter(this);
        Watch(TopLevelOf(m_view));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched == m_view) Watch(TopLevelOf(m_view));  // the container may have moved it
            Update();
            break;
        default: break;
        }
        return false;
    }
    void Update() {
        const bool shown = m_view && m_view->isVisible();
        m_surface->exposed = m_view && (m_view->isExposed() || (shown && m_top && m_top->isExposed()));
    }

private:
    static QWindow* TopLevelOf(QWindow* window) {
        while (window && window->parent()) window = window->parent();
        return window;
    }
    void Watch(QWindow* top) {
        if (top == m_top || top == m_view) return;
        if (m_top) m_top->removeEventFilter(this);
        m_top = top;
        if (m_top) m_top->installEventFilter(this);
    }

    std::shared_ptr<GLSurface> m_surface;
    QPointer<QWindow> m_view;
    QPointer<QWindow> m_top;  // the window the view's window sits in
};

// Keeps the surface covering its host's client area.
class HostWatcher : public QObject {
public:
    HostWatcher(QWidget* container, QObject* parent) : QObject(parent), m_container(container) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) m_container->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* m_container;
};

bool Supported(const PIXELFORMATDESCRIPTOR* ppfd) {
    return ppfd && (ppfd->dwFlags & PFD_DRAW_TO_WINDOW) && (ppfd->dwFlags & PFD_SUPPORT_OPENGL) &&
           ppfd->iPixelType == PFD_TYPE_RGBA;
}

// The formats the layer offers: index 1 double-buffered, index 2 single-buffered.
constexpr int kFormatCount = 2;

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

}  // namespace

std::shared_ptr<GLSurface> SurfaceOfDC(HDC hdc) {
    HWND hwnd = WindowOfWindowDC(hdc);
    return hwnd ? SurfaceOfWindow(hwnd) : nullptr;
}

}  // namespace mirelo

using namespace mirelo;

int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR* ppfd) {
    HWND hwnd = WindowOfWindowDC(hDC);
    if (!hwnd || !::IsWindow(hwnd) || !Supported(ppfd)) return 0;
    return (ppfd->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 2;
}

BOOL SetPixelFormat(HDC hDC, int iPixelFormat, const PIXELFORMATDESCRIPTOR* ppfd) {
    HWND hwnd = WindowOfWindowDC(hDC);
    if (!hwnd || !ppfd || iPixelFormat < 1 || iPixelFormat > kFormatCount) return FALSE;
    QWidget* host = OwnedWidget(hwnd);                 // windows are made on their own thread
    if (!host || SurfaceOfWindow(hwnd)) return FALSE;  // a window's format is set once

    auto surface = std::make_shared<GLSurface>();
    surface->pixelFormat = iPixelFormat;
    surface->format = SurfaceFormatFor(iPixelFormat, *ppfd);

    // A native GL window covering the host's client area.
    auto* window = new QWindow();
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(surface->format);
    window->setFlag(Qt::WindowTransparentForInput, true);
    QWidget* container = QWidget::createWindowContainer(window, host);
    container->setFocusPolicy(Qt::NoFocus);
    // Drops pass through to the host's window, as the mouse does: a container
    // would take them for the GL window, which has no use for them.
    container->setAcceptDrops(false);
    container->setGeometry(host->rect());
    container->show();
    window->create();
    auto* exposure = new ExposeWatcher(surface, window, container);
    host->installEventFilter(new HostWatcher(container, container));
    {
        std::lock_guard<std::mutex> lock(surface->mutex);
        surface->window = window;
        surface->container = container;
        exposure->Update();
    }
    AddSurface(hwnd, surface);
    RefreshWindowCopies(hwnd);
    return TRUE;
}

BOOL FillWithoutGL(HDC hDC, BYTE red, BYTE green, BYTE blue) {
    std::shared_ptr<GLSurface> surface = SurfaceOfDC(hDC);
    if (!surface) return FALSE;
    std::lock_guard<std::mutex> lock(surface->mutex);
    QWidget* container = surface->container;
    if (!container) return FALSE;
    // Posted to the container's thread, the user-interface thread; the call
    // is dropped if the container goes first. The GL window, which nothing
    // draws on, is hidden, and the container paints the colour in its place.
    const QColor colour(red, green, blue);
    QWindow* window = surface->window;
    QMetaObject::invokeMethod(
        container,
        [container, window, colour] {
            window->hide();
            QPalette palette = container->palette();
            palette.setColor(QPalette::Window, colour);
            container->setPalette(palette);
            container->setAutoFillBackground(true);
            container->update();
        },
        Qt::QueuedConnection);
    return TRUE;
}

int GetPixelFormat(HDC hDC) {
    std::shared_ptr<GLSurface> surface = SurfaceOfDC(hDC);
    return surface ? surface->pixelFormat : 0;
}
