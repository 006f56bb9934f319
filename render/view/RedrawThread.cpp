#include "render/view/RedrawThread.h"

#include <cstdio>
#include <new>
#include <thread>

#include "render/core/FrameFit.h"
#include "render/core/PassBuffers.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/RenderPacing.h"
#include "render/view/ViewPresentation.h"
#include "res/ViewControls.h"

IMPLEMENT_DYNCREATE(CRedrawThread, CWinThread)

BEGIN_MESSAGE_MAP(CRedrawThread, CWinThread)
END_MESSAGE_MAP()

CRedrawThread::CRedrawThread()
    : m_pLightField(nullptr),
      m_pViewer(nullptr),
      m_hDC(nullptr),
      m_hRC(nullptr),
      m_bStop(false),
      m_bConvergedView(false) {}

CRedrawThread::~CRedrawThread() = default;

BOOL CRedrawThread::InitInstance() {
    // Without a context (no OpenGL driver could be loaded, say) the thread
    // still runs until the stop, and the view shows grey, as where no
    // sample falls.
    m_hRC = wglCreateContext(m_hDC);
    const char* failure = nullptr;
    if (!m_hRC)
        failure = "the OpenGL driver could not make a context";
    else if (!wglMakeCurrent(m_hDC, m_hRC))
        failure = "its OpenGL context could not be made current";
    if (failure) {
        ReportNoContext(failure);
        FillWithoutGL(m_hDC, kNoSampleGrey.r, kNoSampleGrey.g, kNoSampleGrey.b);
    }
    return TRUE;
}

int CRedrawThread::Run() {
    if (!wglGetCurrentContext()) {
        WaitForStop();
        ExitInstance();
        return 0;
    }
    // The view's size, read once: the dialog cannot be resized. The frame
    // keeps the light field's shape.
    const HWND hViewer = m_pViewer->GetSafeHwnd();
    RECT rect;
    ::GetClientRect(::GetDlgItem(hViewer, IDC_VIEW_AREA), &rect);
    m_placement.viewWidth = rect.right - rect.left;
    m_placement.viewHeight = rect.bottom - rect.top;
    m_placement.frame = FitLightFieldFrame(m_placement.viewWidth, m_placement.viewHeight, *m_pLightField);

    // Each read is a message to a control, answered by the user-interface thread.
    const ControlQuery query = [hViewer](int nID, unsigned int message) {
        return static_cast<std::intptr_t>(::SendMessage(::GetDlgItem(hViewer, nID), message, 0, 0));
    };
    // Out of memory for the view's buffers or the copy of its frame, the
    // view shows grey and the dialog works on without a render.
    try {
        ProgressiveRenderer renderer(m_placement.frame.width, m_placement.frame.height);
        RenderLoop(renderer, query);
    } catch (const std::bad_alloc&) {
        PresentFrame(m_hDC, nullptr, m_placement);
    }

    ExitInstance();
    return 0;
}

void CRedrawThread::ReportNoContext(const char* reason) {
    // Once per run of the program: every light field opened gets a thread
    // of its own, and each would fail the same way.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) std::fprintf(stderr, "mirelo: the view shows grey: %s\n", reason);
}

void CRedrawThread::WaitForStop() {
    while (!m_bStop) std::this_thread::sleep_for(RenderPacing::kControlPoll);
}

ShownView CRedrawThread::GetShownView() const {
    std::lock_guard<std::mutex> lock(m_shownMutex);
    return m_shown;
}

int CRedrawThread::ExitInstance() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_hRC);
    m_hRC = nullptr;
    return CWinThread::ExitInstance();
}
