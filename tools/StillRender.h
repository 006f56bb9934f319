#pragma once

#include <cstdint>
#include <functional>

#include "lightfield/RgbImage.h"
#include "render/core/ViewSettings.h"

class CLightField;

// The positions of the viewer's six controls; the defaults are the ones the
// viewer opens with. The sliders' positions are real: whole ones are the
// viewer's steps, and the ones between them map by the same formulas.
struct ControlPositions {
    double depthOfField = 1.0;   // Depth of Field slider, 1..10
    double focalDistance = 5.0;  // Focal Distance slider, 0..10
    double translateX = 50.0;    // Translate X slider, 0..100
    double translateY = 50.0;    // Translate Y slider, 0..100
    bool interpolation = true;   // Enable Interpolation
    bool depthOfFieldOn = true;  // Enable Depth of Field
};

// The settings of a pass with the controls at positions: at whole positions
// exactly what ReadViewSettings reads from the viewer's controls.
ViewSettings SettingsAtPositions(const ControlPositions& positions);

// Renders passes passes of a width x height view, as the viewer would with
// its controls at positions and its aperture generator seeded with seed, and
// returns the view as shown (top row first). onPass, when set, hears the
// number of each finished pass. threads share each pass (0: one per core);
// the image is the same for any number. An empty image means there was not
// memory enough for the view's buffers, its workers or the image.
RgbImage RenderStill(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                     std::int32_t height, std::int32_t passes, std::uint32_t seed,
                     const std::function<void(std::int32_t)>& onPass = {}, int threads = 0);

// Renders the frame the passes of RenderStill converge to, in one go (no
// seed: it draws no aperture points), top row first. An empty image means
// the view's buffers or tables could not be allocated.
RgbImage RenderConvergedStill(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                              std::int32_t height, int threads = 0);
