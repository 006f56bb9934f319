#include "render/view/RedrawThread.h"

#include <cstring>
#include <thread>
#include <vector>

#include "platform/gl/GL.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/RenderPacing.h"
#include "render/core/ViewSettings.h"
#include "res/ViewControls.h"

IMPLEMENT_DYNCREATE(CRedrawThread, CWinThread)

BEGIN_MESSAGE_MAP(CRedrawThread, CWinThread)
END_MESSAGE_MAP()

namespace {

// Rows are packed 3 x width bytes apart, whatever the width; frame row 0
// lands at the bottom of the view.
void PresentFrame(HDC hDC, const ProgressiveRenderer::Frame& frame) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frame.pixels != nullptr) glDrawPixels(frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels);
    SwapBuffers(hDC);
}

// Whether frame equals the copy of the frame presented before it; the copy
// then becomes frame.
bool SameAsLastFrame(const ProgressiveRenderer::Frame& frame, std::vector<Rgb8>& last) {
    if (frame.pixels == nullptr) return true;
    const std::size_t n = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    const bool same = last.size() == n && std::memcmp(last.data(), frame.pixels, n * sizeof(Rgb8)) == 0;
    last.assign(frame.pixels, frame.pixels + n);
    return same;
}

}  // namespace

CRedrawThread::CRedrawThread()
    : m_pLightField(nullptr), m_pViewer(nullptr), m_hDC(nullptr), m_hRC(nullptr), m_bStop(false) {}

CRedrawThread::~CRedrawThread() = default;

BOOL CRedrawThread::InitInstance() {
    // The loop runs whether or not the context could be had: without one,
    // the view simply shows no image.
    m_hRC = wglCreateContext(m_hDC);
    wglMakeCurrent(m_hDC, m_hRC);
    return TRUE;
}

int CRedrawThread::Run() {
    // The view's size, read once: the dialog cannot be resized.
    const HWND hViewer = m_pViewer->GetSafeHwnd();
    RECT rect;
    ::GetClientRect(::GetDlgItem(hViewer, IDC_VIEW_AREA), &rect);
    auto* pRenderer = new ProgressiveRenderer(rect.right - rect.left, rect.bottom - rect.top);

    // Each read is a message to a control, answered by the user-interface thread.
    const ControlQuery query = [hViewer](int nID, unsigned int message) {
        return static_cast<std::intptr_t>(::SendMessage(::GetDlgItem(hViewer, nID), message, 0, 0));
    };

    // Every pass is rendered and presented as a pass-by-pass loop would, at
    // the pace the pacing sets; the waits are short, so the stop is seen soon.
    RenderPacing pacing;
    std::vector<Rgb8> lastFrame;
    while (!m_bStop) {
        const ViewSettings settings = ReadViewSettings(query);
        const RenderPacing::Step step = pacing.Next(settings, RenderPacing::Clock::now());
        if (step.action == RenderPacing::Action::Render) {
            // A pass cut short by the stop is never shown: the dialog is
            // already hidden, and a slow pass would hold up its close.
            if (!pRenderer->RenderPass(*m_pLightField, settings, &m_bStop)) break;
            const ProgressiveRenderer::Frame frame = pRenderer->GetFrame();
            const bool same = SameAsLastFrame(frame, lastFrame);
            PresentFrame(m_hDC, frame);
            pacing.PassPresented(settings, same, RenderPacing::Clock::now());
            continue;
        }
        if (step.action == RenderPacing::Action::Represent) {
            PresentFrame(m_hDC, pRenderer->GetFrame());
            pacing.Represented(RenderPacing::Clock::now());
        }
        std::this_thread::sleep_for(step.wait);
    }

    delete pRenderer;
    ExitInstance();
    return 0;
}

int CRedrawThread::ExitInstance() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_hRC);
    m_hRC = nullptr;
    return CWinThread::ExitInstance();
}
