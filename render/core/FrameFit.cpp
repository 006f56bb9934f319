/*
 * Fits the image's shape into the view by cross-multiplying in 64 bits to find the limiting side.
 * The other side is scaled by the shape's ratio with integer rounding, and the leftover pixels are
 * split to centre the frame. FitLightFieldFrame only supplies the light field's sCount x tCount,
 * or an empty shape when it has no samples.
 */
#include "render/core/FrameFit.h"

#include <algorithm>

#include "lightfield/LightField.h"

namespace {

// extent x numerator / denominator rounded to the nearest integer, halves up,
// kept within [1, limit]; all positive.
std::int32_t ScaledSide(std::int64_t extent, std::int64_t numerator, std::int64_t denominator, std::int32_t limit) {
    // Adding the denominator before dividing by 2 x denominator rounds halves up. For example, 800
    // x 3 / 4 gives (4800 + 4) / 8 = 600, and 5 x 1 / 2 gives (10 + 2) / 4 = 3.
    const std::int64_t side = (2 * extent * numerator + denominator) / (2 * denominator);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(side, 1, limit));
}

}  // namespace

FittedFrame FitFrame(std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t imageWidth,
                     std::int32_t imageHeight) {
    FittedFrame frame;
    frame.width = std::max(viewWidth, 0);
    frame.height = std::max(viewHeight, 0);
    if (frame.width == 0 || frame.height == 0 || imageWidth <= 0 || imageHeight <= 0) return frame;

    // Cross-multiplied in 64 bits: which side of the view limits the frame.
    if (std::int64_t(frame.width) * imageHeight <= std::int64_t(frame.height) * imageWidth)
        frame.height = ScaledSide(frame.width, imageHeight, imageWidth, frame.height);
    else
        frame.width = ScaledSide(frame.height, imageWidth, imageHeight, frame.width);
    // Integer division floors, so an odd spare pixel lands right or below. In the 800 x 600
    // example, x is 0 and y is (800 - 600) / 2 = 100.
    frame.x = (viewWidth - frame.width) / 2;
    frame.y = (viewHeight - frame.height) / 2;
    return frame;
}

FittedFrame FitLightFieldFrame(std::int32_t viewWidth, std::int32_t viewHeight, const CLightField& lightField) {
    if (lightField.sampleCount == 0) return FitFrame(viewWidth, viewHeight, 0, 0);
    return FitFrame(viewWidth, viewHeight, lightField.sCount, lightField.tCount);
}
