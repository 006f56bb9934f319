#include "render/view/RedrawThread.h"

#include <new>

#include "render/core/ProgressiveRenderer.h"
#include "render/view/ViewPresentation.h"
#include "res/ViewControls.h"

IMPLEMENT_DYNCREATE(CRedrawThread, CWinThread)

BEGIN_MESSAGE_MAP(CRedrawThread, CWinThread)
END_MESSAGE_MAP()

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

    // Each read is a message to a control, answered by the user-interface thread.
    const ControlQuery query = [hViewer](int nID, unsigned int message) {
        return static_cast<std::intptr_t>(::SendMessage(::GetDlgItem(hViewer, nID), message, 0, 0));
    };
    // Out of memory for the view's buffers or the copy of its frame, the
    // view shows grey and the dialog works on without a render.
    try {
        ProgressiveRenderer renderer(rect.right - rect.left, rect.bottom - rect.top);
        RenderLoop(renderer, query);
    } catch (const std::bad_alloc&) {
        PresentFrame(m_hDC, ProgressiveRenderer::Frame{nullptr, 0, 0});
    }

    ExitInstance();
    return 0;
}

int CRedrawThread::ExitInstance() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_hRC);
    m_hRC = nullptr;
    return CWinThread::ExitInstance();
}
