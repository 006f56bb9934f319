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
    // A copy of the last pass's frame, and whether it still waits to be
    // presented: it goes to the screen while the workers make a start on the
    // next pass, so that they are not left idle while the render thread
    // draws and swaps.
    std::vector<Rgb8> lastFrame;
    bool framePending = false;
    const ProgressiveRenderer::Frame view = renderer.GetFrame();  // for its size, which never changes
    const auto presentLastFrame = [&] {
        PresentFrame(
            m_hDC, ProgressiveRenderer::Frame{lastFrame.empty() ? nullptr : lastFrame.data(), view.width, view.height});
        framePending = false;
    };
    while (!m_bStop) {
        const ViewSettings settings = ReadViewSettings(query);
        const RenderPacing::Clock::time_point now = RenderPacing::Clock::now();
        const RenderPacing::Step step = pacing.Next(settings, now);
        if (step.action == RenderPacing::Action::Render) {
            renderer.BeginPass(*m_pLightField, settings, &m_bStop);
            if (framePending) presentLastFrame();
            // A pass cut short by the stop is never shown: the dialog is
            // already hidden, and a slow pass would hold up its close.
            if (!renderer.FinishPass()) return;
            const bool same = SameAsLastFrame(renderer.GetFrame(), lastFrame);
            // It counts as presented now: it reaches the screen at the top
            // of the next round, before any wait.
            framePending = true;
            pacing.PassPresented(settings, same, now, RenderPacing::Clock::now());
            continue;
        }
        if (framePending || step.action == RenderPacing::Action::Represent) {
            presentLastFrame();
            pacing.Represented(RenderPacing::Clock::now());
        }
        // At most kControlPoll: the stop is seen that soon.
        std::this_thread::sleep_for(step.wait);
    }
}
