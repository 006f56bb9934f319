// The viewer's render loop: every pass a pass-by-pass loop would show, in
// its order, at the pace RenderPacing sets; or, in the converged view, one
// converged frame for each change of the settings.

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "lightfield/ApertureRandom.h"
#include "render/core/ConvergedRenderer.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/RenderPacing.h"
#include "render/core/ViewSettingsTracker.h"
#include "render/view/RedrawThread.h"
#include "render/view/ViewPresentation.h"
#include "res/ViewControls.h"

namespace {

using Clock = RenderPacing::Clock;

// The query, noting each control's raw answer in positions as well.
ControlQuery RecordingQuery(const ControlQuery& query, SliderPositions& positions) {
    return [&query, &positions](int controlId, unsigned int message) {
        const std::intptr_t answer = query(controlId, message);
        const auto value = static_cast<std::int32_t>(answer);
        switch (controlId) {
        case IDC_DOF_SLIDER: positions.depthOfField = value; break;
        case IDC_FOCUS_SLIDER: positions.focalDistance = value; break;
        case IDC_TRANSLATE_X_SLIDER: positions.translateX = value; break;
        case IDC_TRANSLATE_Y_SLIDER: positions.translateY = value; break;
        case IDC_INTERPOLATE_CHECK: positions.interpolation = value; break;
        case IDC_DOF_CHECK: positions.depthOfFieldOn = value; break;
        }
        return answer;
    };
}

// Whether the frame in pixels (none when null) is the one view holds.
bool SameFrame(const Rgb8* pixels, std::int32_t width, std::int32_t height, const ShownView& view) {
    if (pixels == nullptr) return view.pixels.empty();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return view.width == width && view.height == height && view.pixels.size() == n &&
           std::memcmp(view.pixels.data(), pixels, n * sizeof(Rgb8)) == 0;
}

// view's frame becomes a copy of pixels; none, grey on the screen, when null.
void CopyFrame(const Rgb8* pixels, std::int32_t width, std::int32_t height, ShownView& view) {
    if (pixels == nullptr)
        view.pixels.clear();
    else
        view.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    view.width = width;
    view.height = height;
}

// Renders the converged frame of settings into view, with the renderer made
// on first use; grey when the renderer or its tables cannot be had.
void RenderConvergedView(const CLightField& lightField, const ViewSettings& settings, std::int32_t width,
                         std::int32_t height, std::unique_ptr<ConvergedRenderer>& renderer, ShownView& view) {
    if (!renderer) {
        try {
            renderer = std::make_unique<ConvergedRenderer>(width, height);
        } catch (const std::bad_alloc&) {
            // Tried again at the next change of the settings.
        }
    }
    const bool rendered = renderer && renderer->Render(lightField, settings);
    CopyFrame(rendered ? renderer->GetFrame().pixels : nullptr, width, height, view);
}

}  // namespace

void CRedrawThread::RenderLoop(ProgressiveRenderer& renderer, const ControlQuery& query) {
    SliderPositions positions;  // the raw values behind the settings last read
    const ControlQuery readControls = RecordingQuery(query, positions);

    // The passes: their pace, and the accumulation they add to, with its
    // passes so far and the generator's state where it began (the seed that
    // gives the same passes again).
    RenderPacing pacing;
    ViewSettingsTracker accumulation;
    std::int64_t passes = 0;
    std::uint32_t seed = 0;
    // The last pass's frame, and whether it still waits to be presented: it
    // goes to the screen while the workers make a start on the next pass, so
    // that they are not left idle while the render thread draws and swaps.
    ShownView pending;
    bool framePending = false;

    // The converged view: its renderer, made when first needed, and the
    // settings of the frame it shows (none until its first frame).
    std::unique_ptr<ConvergedRenderer> converged;
    std::optional<ViewSettings> convergedSettings;
    Clock::time_point convergedPresent;

    while (!m_bStop) {
        const ViewSettings settings = ReadViewSettings(readControls);

        if (m_bConvergedView) {
            framePending = false;  // a pass not shown yet stays unshown
            const Clock::time_point now = Clock::now();
            if (convergedSettings != settings) {
                RenderConvergedView(*m_pLightField, settings, m_placement.frame.width, m_placement.frame.height,
                                    converged, pending);
                pending.positions = positions;
                pending.converged = true;
                pending.passes = 0;
                pending.seed = 0;
                PresentAndPublish(pending);
                convergedSettings = settings;
                convergedPresent = Clock::now();
            } else if (now - convergedPresent >= RenderPacing::kRepresentInterval) {
                PresentShownAgain();
                convergedPresent = now;
            }
            std::this_thread::sleep_for(RenderPacing::kControlPoll);
            continue;
        }
        if (convergedSettings) {
            // Back to the passes: they go on from where they were, and the
            // next one takes the converged frame's place on the screen.
            convergedSettings.reset();
            pacing = RenderPacing();
        }

        const Clock::time_point now = Clock::now();
        const RenderPacing::Step step = pacing.Next(settings, now);
        if (step.action == RenderPacing::Action::Render) {
            // The renderer starts over on the same test.
            if (accumulation.Update(settings)) {
                passes = 0;
                seed = ApertureRandom::State();
            }
            renderer.BeginPass(*m_pLightField, settings, &m_bStop);
            if (framePending) {
                PresentAndPublish(pending);
                framePending = false;
            }
            // A pass cut short by the stop is never shown: the dialog is
            // already hidden, and a slow pass would hold up its close.
            if (!renderer.FinishPass()) return;
            ++passes;
            const ProgressiveRenderer::Frame frame = renderer.GetFrame();
            const bool same = SameFrame(frame.pixels, frame.width, frame.height, m_shown);
            CopyFrame(frame.pixels, frame.width, frame.height, pending);
            pending.positions = positions;
            pending.converged = false;
            pending.passes = passes;
            pending.seed = seed;
            // It counts as presented now: it reaches the screen at the top
            // of the next round, before any wait.
            framePending = true;
            pacing.PassPresented(settings, same, now, Clock::now());
            continue;
        }
        if (framePending) {
            PresentAndPublish(pending);
            framePending = false;
            pacing.Represented(Clock::now());
        } else if (step.action == RenderPacing::Action::Represent) {
            PresentShownAgain();
            pacing.Represented(Clock::now());
        }
        // At most kControlPoll: the stop is seen that soon.
        std::this_thread::sleep_for(step.wait);
    }
}

void CRedrawThread::PresentAndPublish(ShownView& view) {
    PresentFrame(m_hDC, view.pixels.empty() ? nullptr : view.pixels.data(), m_placement);
    std::lock_guard<std::mutex> lock(m_shownMutex);
    std::swap(m_shown, view);
}

void CRedrawThread::PresentShownAgain() {
    // Only this thread writes m_shown, so it reads it without the lock.
    PresentFrame(m_hDC, m_shown.pixels.empty() ? nullptr : m_shown.pixels.data(), m_placement);
}
