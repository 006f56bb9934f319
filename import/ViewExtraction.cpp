/*
 * Copies one view out of a decoded image. A tile or whole-file view copies a run of pixels from
 * each row. A lenslet view gathers one pixel from each microlens, pitch pixels apart in both
 * directions.
 */
#include "import/ViewExtraction.h"

#include <algorithm>

RgbImage ExtractView(const DecodedImage& image, const ViewSource& source, const ViewPlan& plan) {
    RgbImage view;
    view.width = plan.width;
    view.height = plan.height;
    view.pixels.resize(std::size_t(view.width) * std::size_t(view.height));
    const std::size_t stride = std::size_t(image.rgb.width);
    for (std::int32_t y = 0; y < view.height; ++y) {
        Rgb8* out = &view.pixels[std::size_t(y) * std::size_t(view.width)];
        if (source.kind != ViewSource::Kind::Lenslet) {
            const Rgb8* in = &image.rgb.pixels[std::size_t(source.y + y) * stride + std::size_t(source.x)];
            std::copy(in, in + view.width, out);
            continue;
        }
        const std::size_t row = std::size_t(source.y) + std::size_t(y) * std::size_t(plan.pitch);
        for (std::int32_t x = 0; x < view.width; ++x) {
            // Pitch 15 with source (3, 3): view pixel (2, 1) reads image column 3 + 30 = 33 on
            // image row 3 + 15 = 18.
            const std::size_t at = row * stride + std::size_t(source.x) + std::size_t(x) * std::size_t(plan.pitch);
            Rgb8 p = image.rgb.pixels[at];
            if (!image.alpha.empty()) {
                const unsigned a = image.alpha[at];
                // A rounded multiply by alpha / 255: 200 at alpha 128 gives (25600 + 127) / 255 =
                // 100, while alpha 255 leaves it at 200.
                p = Rgb8{std::uint8_t((p.r * a + 127) / 255), std::uint8_t((p.g * a + 127) / 255),
                         std::uint8_t((p.b * a + 127) / 255)};
            }
            out[x] = p;
        }
    }
    return view;
}
