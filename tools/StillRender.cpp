/*
 * Turns the viewer's control positions into the settings of a pass, then renders a still with
 * either the progressive renderer, pass after pass, or the converged renderer, in one call. Both
 * renderers hand back a frame whose row 0 is the bottom of the view, and TopRowFirst copies it
 * into an image with the top row first. The public functions wrap the ones that can throw, so that
 * a std::bad_alloc from any step ends as the empty image. Other exceptions still reach the caller.
 */
#include "StillRender.h"

#include <algorithm>
#include <new>

#include "lightfield/ApertureRandom.h"
#include "lightfield/FocusModel.h"
#include "render/core/ConvergedRenderer.h"
#include "render/core/ProgressiveRenderer.h"
#include "res/ViewControls.h"

// Each slider position goes through the same mapping the viewer uses, so a fractional position
// lands between the values of its neighbouring steps.
ViewSettings SettingsAtPositions(const ControlPositions& positions) {
    ViewSettings settings;
    settings.depthOfField = DepthOfFieldAtPosition(positions.depthOfField);
    settings.focalDistance = FocalDistanceAtPosition(positions.focalDistance);
    settings.translateX = TranslateAtPosition(positions.translateX);
    settings.translateY = TranslateAtPosition(positions.translateY);
    // The check boxes' states, as BM_GETCHECK gives them.
    settings.interpolationEnabled = positions.interpolation ? BST_CHECKED : BST_UNCHECKED;
    settings.depthOfFieldEnabled = positions.depthOfFieldOn ? BST_CHECKED : BST_UNCHECKED;
    return settings;
}

namespace {

// A frame whose row 0 is the bottom of the view, turned upside down.
RgbImage TopRowFirst(const Rgb8* pixels, std::int32_t width, std::int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    // The size is computed in std::size_t, so width times height is not limited by the range of
    // std::int32_t. A 256 x 256 frame gives 65536 pixels.
    image.pixels.resize(std::size_t(width) * std::size_t(height));
    for (std::int32_t row = 0; row < height; ++row) {
        // Output row r takes source row height - 1 - r. With height 3, row 0 takes source row 2
        // and row 2 takes source row 0.
        const Rgb8* from = pixels + std::size_t(height - 1 - row) * std::size_t(width);
        std::copy(from, from + width, image.pixels.begin() + std::ptrdiff_t(row) * width);
    }
    return image;
}

RgbImage RenderStillOrThrow(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                            std::int32_t height, std::int32_t passes, std::uint32_t seed,
                            const std::function<void(std::int32_t)>& onPass, int threads) {
    // Settings are read once, as the viewer reads its controls every pass.
    const ViewSettings settings = SettingsAtPositions(positions);
    // The seed is set before any pass runs, so the aperture points of every pass come from the
    // sequence that this seed starts.
    ApertureRandom::Seed(seed);

    ProgressiveRenderer renderer(width, height, threads);
    // A fresh renderer with no pixel buffer is taken to mean its allocation failed. The empty
    // image is returned without running any pass.
    if (!renderer.GetFrame().pixels) return RgbImage{};
    // Passes are counted from 1, so onPass hears 1 through passes. A passes of 0 or less runs no
    // pass and returns the frame as it was constructed.
    for (std::int32_t pass = 1; pass <= passes; ++pass) {
        renderer.RenderPass(lightField, settings);
        if (onPass) onPass(pass);
    }

    const ProgressiveRenderer::Frame frame = renderer.GetFrame();
    return TopRowFirst(frame.pixels, frame.width, frame.height);
}

RgbImage RenderConvergedStillOrThrow(const CLightField& lightField, const ControlPositions& positions,
                                     std::int32_t width, std::int32_t height, int threads) {
    ConvergedRenderer renderer(width, height, threads);
    // A false result from Render means its buffers or tables were not allocated, and it gives the
    // empty image as well.
    if (!renderer.Render(lightField, SettingsAtPositions(positions))) return RgbImage{};
    const ConvergedRenderer::Frame frame = renderer.GetFrame();
    return TopRowFirst(frame.pixels, frame.width, frame.height);
}

}  // namespace

// Any allocation of a still's (its buffers, its workers, the image) that
// fails gives the empty image that says so.

RgbImage RenderStill(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                     std::int32_t height, std::int32_t passes, std::uint32_t seed,
                     const std::function<void(std::int32_t)>& onPass, int threads) {
    // This also covers the vector resize in TopRowFirst. Only std::bad_alloc is turned into the
    // empty image.
    try {
        return RenderStillOrThrow(lightField, positions, width, height, passes, seed, onPass, threads);
    } catch (const std::bad_alloc&) {
        return RgbImage{};
    }
}

RgbImage RenderConvergedStill(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                              std::int32_t height, int threads) {
    try {
        return RenderConvergedStillOrThrow(lightField, positions, width, height, threads);
    } catch (const std::bad_alloc&) {
        return RgbImage{};
    }
}
