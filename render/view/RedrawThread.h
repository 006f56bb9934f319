#pragma once

#include <atomic>
#include <mutex>

#include "platform/Platform.h"
#include "render/core/ViewSettings.h"
#include "render/view/ShownView.h"
#include "render/view/ViewPresentation.h"

class CLightField;
class ProgressiveRenderer;

// The render thread: renders the view pass after pass with the settings read
// from the viewer's controls, and presents the passes on the view area
// through OpenGL, the frame in the largest rectangle of the light field's
// shape that the view holds. Its Run sets up the render loop (RenderLoop, in
// RedrawLoop.cpp); it has no message loop. The loop skips or slows passes
// that cannot change the view, and abandons a pass at the stop. With
// m_bConvergedView it shows the converged image instead: one frame for each
// change of the settings, and nothing rendered while they stay the same.
//
// The viewer sets every member before CreateThread and owns the object
// (m_bAutoDelete is FALSE); it stops the loop with m_bStop and waits on
// m_hThread while still answering the thread's control reads. What the view
// shows is published under a lock after each presentation, for the
// user-interface thread to copy with GetShownView.
class CRedrawThread : public CWinThread {
    DECLARE_DYNCREATE(CRedrawThread)

public:
    CRedrawThread();
    ~CRedrawThread() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    CLightField* m_pLightField;          // the viewer's, read only
    CWnd* m_pViewer;                     // the viewer dialog, to reach its controls
    HDC m_hDC;                           // the view area's, drawn on and swapped
    HGLRC m_hRC;                         // created, current and deleted on this thread
    std::atomic<bool> m_bStop;           // set once by the user-interface thread
    std::atomic<bool> m_bConvergedView;  // the converged image, not passes; set by the user-interface thread

    // A copy of what the view shows now; any thread. Throws std::bad_alloc
    // when there is no memory for the copy.
    ShownView GetShownView() const;

protected:
    // Renders and presents until m_bStop, reading the settings through query.
    void RenderLoop(ProgressiveRenderer& renderer, const ControlQuery& query);
    // Presents view and makes it the one shown; view gets the buffers of the
    // one shown before, to fill again.
    void PresentAndPublish(ShownView& view);
    // Presents the view shown again, for a window system that forgot it.
    void PresentShownAgain();
    // Without a context: says why on stderr, once per run of the program.
    static void ReportNoContext(const char* reason);
    // Without a context: sleeps in short steps until m_bStop.
    void WaitForStop();

    ViewPlacement m_placement;  // the view's size and the frame's place in it, set once by Run

    mutable std::mutex m_shownMutex;
    ShownView m_shown;  // written by the render thread under m_shownMutex, which alone reads it without

    DECLARE_MESSAGE_MAP()
};
