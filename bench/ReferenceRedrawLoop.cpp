// The render loop as the viewer had it before it paced itself: the reference
// pass, pass after pass, each presented, no pause. Built into
// mirelo-reference-loop, a viewer for the pass rate benchmark only.

#include "render/core/ProgressiveRenderer.h"
#include "render/view/RedrawThread.h"
#include "render/view/ViewPresentation.h"

void CRedrawThread::RenderLoop(ProgressiveRenderer& renderer, const ControlQuery& query) {
    while (!m_bStop) {
        const ViewSettings settings = ReadViewSettings(query);
        renderer.RenderReferencePass(*m_pLightField, settings);
        PresentFrame(m_hDC, renderer.GetFrame().pixels, m_placement);
    }
}
