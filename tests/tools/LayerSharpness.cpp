/*
 * Measures how sharp one scene layer looks on a rendered view. BoxOf maps a layer's rectangle from
 * view coordinates, where the view spans -0.5 to 0.5 with y pointing up, to pixels with row 0 at
 * the top. LayerSharpness shrinks the chosen layer's box by margin, drops pixels inside any
 * lower-indexed layer's box grown by margin, and averages the squared right and below differences
 * over the pixels left.
 */
#include "LayerSharpness.h"

#include <gtest/gtest.h>

#include "SampleScene.h"

namespace {

// A layer's rectangle on the image, in pixels (top row 0), grown by grow; a
// layer that reaches past the view (the background) is cut to the view.
struct PixelBox {
    double x0, x1, y0, y1;
    bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

PixelBox BoxOf(const SampleLayer& layer, const RgbImage& image, double grow) {
    // A side past ±1, such as the background's, is cut to the view's edge at ±0.5.
    const double left = layer.left < -1.0 ? -0.5 : layer.left;
    const double right = layer.right > 1.0 ? 0.5 : layer.right;
    const double bottom = layer.bottom < -1.0 ? -0.5 : layer.bottom;
    const double top = layer.top > 1.0 ? 0.5 : layer.top;
    // Example: on a 40-pixel-wide image, left -0.25 maps to x0 = 0.25 * 40 = 10, less grow; on a
    // 32-high image, top 0.25 maps to y0 = 8, because y is flipped.
    return PixelBox{(left + 0.5) * image.width - grow, (right + 0.5) * image.width + grow,
                    (0.5 - top) * image.height - grow, (0.5 - bottom) * image.height + grow};
}

}  // namespace

double LayerSharpness(const RgbImage& image, int layer, double margin, long minArea) {
    const auto& layers = SampleLayers();
    const PixelBox inside = BoxOf(layers[layer], image, -margin);
    double energy = 0.0;
    long count = 0;
    for (int y = 0; y + 1 < image.height; ++y) {
        for (int x = 0; x + 1 < image.width; ++x) {
            bool visible = inside.Contains(x, y);
            // Layers with a lower index count as nearer, and their boxes grow by margin.
            for (int nearer = 0; nearer < layer && visible; ++nearer)
                visible = !BoxOf(layers[nearer], image, margin).Contains(x, y);
            if (!visible) continue;
            const Rgb8& p = image.pixels[std::size_t(y) * image.width + x];
            const Rgb8& right = image.pixels[std::size_t(y) * image.width + x + 1];
            const Rgb8& below = image.pixels[std::size_t(y + 1) * image.width + x];
            for (int c = 0; c < 3; ++c) {
                const double dx = double((&right.r)[c]) - double((&p.r)[c]);
                const double dy = double((&below.r)[c]) - double((&p.r)[c]);
                energy += dx * dx + dy * dy;
            }
            ++count;
        }
    }
    EXPECT_GT(count, minArea) << layers[layer].name << " has too little area to measure";
    // With no pixel measured the result is 0 rather than a division by zero.
    return count > 0 ? energy / count : 0.0;
}
