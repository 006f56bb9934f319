// The viewer's render loop: every pass a pass-by-pass loop would show, in
// its order, at the pace RenderPacing sets.

#include <cstring>
#include <thread>
#include <vector>

#include "render/core/ProgressiveRenderer.h"
#include "render/core/RenderPacing.h"
#include "render/view/RedrawThread.h"
#include "render/view/ViewPresentation.h"

namespace {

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

void CRedrawThread::RenderLoop(ProgressiveRenderer& renderer, const ControlQuery& query) {
    RenderPacing pacing;
    std::vector<Rgb8> lastFrame;
    while (!m_bStop) {
        const ViewSettings settings = ReadViewSettings(query);
        const RenderPacing::Clock::time_point now = RenderPacing::Clock::now();
        const RenderPacing::Step step = pacing.Next(settings, now);
        if (step.action == RenderPacing::Action::Render) {
            // A pass cut short by the stop is never shown: the dialog is
            // already hidden, and a slow pass would hold up its close.
            if (!renderer.RenderPass(*m_pLightField, settings, &m_bStop)) return;
            const ProgressiveRenderer::Frame frame = renderer.GetFrame();
            const bool same = SameAsLastFrame(frame, lastFrame);
            PresentFrame(m_hDC, frame);
            pacing.PassPresented(settings, same, now, RenderPacing::Clock::now());
            continue;
        }
        if (step.action == RenderPacing::Action::Represent) {
            PresentFrame(m_hDC, renderer.GetFrame());
            pacing.Represented(RenderPacing::Clock::now());
        }
        // At most kControlPoll: the stop is seen that soon.
        std::this_thread::sleep_for(step.wait);
    }
}
