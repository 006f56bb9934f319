#include "StillRender.h"

#include <algorithm>
#include <new>

#include "lightfield/ApertureRandom.h"
#include "render/core/ConvergedRenderer.h"
#include "render/core/ProgressiveRenderer.h"
#include "res/ViewControls.h"

ControlQuery PositionQuery(const ControlPositions& positions) {
    return [positions](int controlId, unsigned int message) -> std::intptr_t {
        if (message == TBM_GETPOS) {
            switch (controlId) {
            case IDC_DOF_SLIDER: return positions.depthOfField;
            case IDC_FOCUS_SLIDER: return positions.focalDistance;
            case IDC_TRANSLATE_X_SLIDER: return positions.translateX;
            case IDC_TRANSLATE_Y_SLIDER: return positions.translateY;
            }
        } else if (message == BM_GETCHECK) {
            switch (controlId) {
            case IDC_INTERPOLATE_CHECK: return positions.interpolation ? BST_CHECKED : BST_UNCHECKED;
            case IDC_DOF_CHECK: return positions.depthOfFieldOn ? BST_CHECKED : BST_UNCHECKED;
            }
        }
        return 0;
    };
}

namespace {

// A frame whose row 0 is the bottom of the view, turned upside down.
RgbImage TopRowFirst(const Rgb8* pixels, std::int32_t width, std::int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * std::size_t(height));
    for (std::int32_t row = 0; row < height; ++row) {
        const Rgb8* from = pixels + std::size_t(height - 1 - row) * std::size_t(width);
        std::copy(from, from + width, image.pixels.begin() + std::ptrdiff_t(row) * width);
    }
    return image;
}

RgbImage RenderStillOrThrow(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                            std::int32_t height, std::int32_t passes, std::uint32_t seed,
                            const std::function<void(std::int32_t)>& onPass, int threads) {
    // Settings are read once, as the viewer reads its controls every pass.
    const ViewSettings settings = ReadViewSettings(PositionQuery(positions));
    ApertureRandom::Seed(seed);

    ProgressiveRenderer renderer(width, height, threads);
    if (!renderer.GetFrame().pixels) return RgbImage{};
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
    if (!renderer.Render(lightField, ReadViewSettings(PositionQuery(positions)))) return RgbImage{};
    const ConvergedRenderer::Frame frame = renderer.GetFrame();
    return TopRowFirst(frame.pixels, frame.width, frame.height);
}

}  // namespace

// Any allocation of a still's (its buffers, its workers, the image) that
// fails gives the empty image that says so.

RgbImage RenderStill(const CLightField& lightField, const ControlPositions& positions, std::int32_t width,
                     std::int32_t height, std::int32_t passes, std::uint32_t seed,
                     const std::function<void(std::int32_t)>& onPass, int threads) {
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
