/*
 * Builds small synthetic RGB views for the importer's tests, saves them as PNG files laid out like
 * a camera array, and reads single views and brightness centres back out of an imported light
 * field. FlatView is the black or grey base that the bar and texture views paint over.
 * WriteCameraArray names each file from its grid position and then passes it to WritePng, which
 * fails the calling test through gtest when encoding fails.
 */
#include "ImportFixtures.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "import/ImageEncoding.h"

RgbImage FlatView(std::int32_t width, std::int32_t height, std::uint8_t grey) {
    RgbImage view;
    view.width = width;
    view.height = height;
    view.pixels.assign(std::size_t(width) * std::size_t(height), Rgb8{grey, grey, grey});
    return view;
}

RgbImage BarView(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t barWidth) {
    RgbImage view = FlatView(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + barWidth, width); ++x)
            view.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = Rgb8{255, 255, 255};
    return view;
}

RgbImage TexturedView(std::int32_t width, std::int32_t height, std::int32_t dx, std::int32_t dy) {
    RgbImage view = FlatView(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // Blocks of 3 x 3 pixels of a hashed grey, fixed to the scene.
            const std::uint32_t bx = std::uint32_t((x - dx + 3000) / 3), by = std::uint32_t((y - dy + 3000) / 3);
            std::uint32_t h = bx * 73856093u ^ by * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const auto grey = std::uint8_t(h & 0xff);
            view.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = Rgb8{grey, grey, grey};
        }
    return view;
}

void WritePng(const std::string& path, const RgbImage& image) {
    std::string error;
    ASSERT_TRUE(WriteImageFile(path, image, ImageFormat::Png, error)) << error;
}

void WriteCameraArray(const std::string& folder, std::int32_t columns, std::int32_t rows,
                      const std::function<RgbImage(std::int32_t column, std::int32_t row)>& view) {
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < columns; ++column) {
            char name[32];
            std::snprintf(name, sizeof name, "/out_%02d_%02d.png", int(row), int(column));
            // A failed write ends only WritePng, so the loop goes on with the remaining views.
            WritePng(folder + name, view(column, row));
        }
}

RgbImage ImportedView(const ImportedLightField& field, std::int32_t u, std::int32_t v) {
    const LightFieldHeader& h = field.header;
    RgbImage view;
    view.width = h.sCount;
    view.height = h.tCount;
    const std::size_t size = std::size_t(h.sCount) * std::size_t(h.tCount);
    // Views are stored one after another with u varying fastest, each holding sCount x tCount
    // pixels row by row; camera (1, 2) of a grid 3 cameras wide starts at view index 7.
    const Rgb8* first = field.samples.get() + (std::size_t(v) * std::size_t(h.uCount) + std::size_t(u)) * size;
    view.pixels.assign(first, first + size);
    return view;
}

Centroid BrightCentroid(const RgbImage& view) {
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (std::int32_t y = 0; y < view.height; ++y)
        for (std::int32_t x = 0; x < view.width; ++x) {
            const double w = view.pixels[std::size_t(y) * std::size_t(view.width) + std::size_t(x)].r;
            sum += w;
            sx += w * x;
            sy += w * y;
        }
    // A view with no red at all, including an empty one, gives (0, 0).
    return sum > 0.0 ? Centroid{sx / sum, sy / sum} : Centroid{};
}
