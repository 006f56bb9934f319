/*
 * Runs the frame loop. For each set of positions it renders a still, either converged or
 * progressive with per-pass progress, and treats an empty image as a memory failure. It then hands
 * the frame to the sink and stops at the first failure. The progress bar moves by the fraction of
 * frames done, refined by the fraction of passes within a frame.
 */
#include "ExportFrames.h"

#include <new>

#include "ProgressBar.h"

namespace {

std::string FrameNote(std::size_t index, std::size_t count) {
    return "frame " + std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

bool RenderFrames(const CLightField& lightField, const std::vector<ControlPositions>& frames,
                  const FrameRendering& rendering, const FrameSink& sink, std::string& error) {
    ProgressBar bar(rendering.progressLabel);
    const double count = double(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Render, the passes of a progressive frame moving the bar on.
        const std::string note = FrameNote(i, frames.size());
        // The bar shows i / count before frame i starts. With 4 frames and 8 passes, pass 2 of
        // frame 1 shows (1 + 2/8) / 4 = 0.3125.
        bar.Show(double(i) / count, note);
        std::function<void(std::int32_t)> onPass;
        // onPass stays empty unless the bar is visible and there are several passes to report.
        if (bar.Visible() && rendering.passes > 1)
            onPass = [&](std::int32_t pass) { bar.Show((double(i) + double(pass) / rendering.passes) / count, note); };
        const RgbImage frame =
            rendering.passes > 0
                ? RenderStill(lightField, frames[i], rendering.width, rendering.height, rendering.passes,
                              rendering.seed, onPass, rendering.threads)
                : RenderConvergedStill(lightField, frames[i], rendering.width, rendering.height, rendering.threads);
        // An empty image is how the renderers report that the frame's memory could not be had.
        if (frame.pixels.empty()) {
            error = "not enough memory to render a " + std::to_string(rendering.width) + "x" +
                    std::to_string(rendering.height) + " view";
            return false;
        }

        // Hand it over.
        bool taken = false;
        try {
            // A bad_alloc from the sink leaves taken false with this module's message. Any other
            // refusal keeps the sink's own error.
            taken = sink(i, frame, error);
        } catch (const std::bad_alloc&) {
            error = "not enough memory for frame " + std::to_string(i + 1);
        }
        if (!taken) return false;
    }
    // The bar ends at 1.0 with the last frame's note. An empty sequence skips this and succeeds
    // without calling the sink.
    if (!frames.empty()) bar.Show(1.0, FrameNote(frames.size() - 1, frames.size()));
    return true;
}
