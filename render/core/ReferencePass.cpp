#include "render/core/ReferencePass.h"

#include <cstddef>
#include <limits>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"

namespace {

void ShadePixel(const PassBuffers& buffers, std::size_t p, bool hit, const Rgb8& colour) {
    std::int32_t* sum = &buffers.sums[3 * p];
    std::int32_t& count = buffers.counts[p];

    // Accumulate, unless a channel sum would pass the int32 limit: from then
    // on the pixel keeps the average it has.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    if (hit && sum[0] <= kMax - colour.r && sum[1] <= kMax - colour.g && sum[2] <= kMax - colour.b) {
        sum[0] += colour.r;
        sum[1] += colour.g;
        sum[2] += colour.b;
        ++count;
    }

    if (count <= 0) {
        buffers.frame[p] = kNoSampleGrey;
        return;
    }
    buffers.frame[p] = Rgb8{static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                            static_cast<std::uint8_t>(sum[2] / count)};
}

}  // namespace

void RenderReferencePass(const CLightField& lightField, const ViewSettings& settings, const PassBuffers& buffers) {
    // Per-pass ray parameters. Translate X is inverted so that the slider
    // moves the camera the way the view is drawn.
    const float u = -settings.translateX;
    const float v = settings.translateY;
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = FocusArgument(settings.focalDistance, lightField.focusScale);

    // Rows bottom to top, columns left to right: this order decides which
    // aperture points fall to which pixel.
    const double width = buffers.width;
    const double height = buffers.height;
    std::size_t p = 0;
    for (std::int32_t i = 0; i < buffers.height; ++i) {
        const auto t = static_cast<float>(i / height);
        for (std::int32_t j = 0; j < buffers.width; ++j, ++p) {
            const auto s = static_cast<float>(j / width);
            Rgb8 colour{};
            const bool hit = lightField.TraceRay(s, t, u, v, aperture, focus, settings.interpolationEnabled,
                                                 settings.depthOfFieldEnabled, colour);
            ShadePixel(buffers, p, hit, colour);
        }
    }
}
