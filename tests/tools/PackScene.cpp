/*
 * Renders the sample scene's camera views as RGB images, writes them as PNGs, and reads single
 * views back out of light field file bytes. SceneView renders one view, and every other builder
 * goes through it. ArrangeViews renders each camera's view once and copies it into one large
 * image, using a placement function to decide where each pixel goes. The readers work on the raw
 * file bytes: they skip past the fixed-size header, or decode it to get the counts that locate a
 * view.
 */
#include "PackScene.h"

#include <cstring>

#include <gtest/gtest.h>

#include "import/ImageEncoding.h"
#include "lightfield/LightFieldHeader.h"

RgbImage SceneView(const SampleGrid& grid, int row, int column) {
    RgbImage image;
    image.width = grid.sCount;
    image.height = grid.tCount;
    image.pixels.resize(std::size_t(grid.sCount) * std::size_t(grid.tCount));
    // Columns run opposite to u. With uCount 9, column 0 is camera u 8 and column 2 is camera u 6;
    // row is passed as v unchanged.
    RenderSampleImage(grid, grid.uCount - 1 - column, row, image.pixels.data());
    return image;
}

void WriteSceneViews(const SampleGrid& grid, const std::string& folder,
                     std::string (*name)(const SampleGrid& grid, int row, int column)) {
    for (int row = 0; row < grid.vCount; ++row)
        for (int column = 0; column < grid.uCount; ++column)
            WriteTestPng(folder + "/" + name(grid, row, column) + ".png", SceneView(grid, row, column));
}

namespace {

// One image holding every view: pixel (x, y) of the view of camera (row,
// column) goes where place says.
template <typename Place>
RgbImage ArrangeViews(const SampleGrid& grid, Place place) {
    RgbImage image;
    image.width = grid.sCount * grid.uCount;
    image.height = grid.tCount * grid.vCount;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    for (int row = 0; row < grid.vCount; ++row)
        for (int column = 0; column < grid.uCount; ++column) {
            const RgbImage view = SceneView(grid, row, column);
            for (int y = 0; y < view.height; ++y)
                for (int x = 0; x < view.width; ++x)
                    image.pixels[place(row, column, x, y, image.width)] = view.pixels[std::size_t(y) * view.width + x];
        }
    return image;
}

}  // namespace

RgbImage SceneMosaic(const SampleGrid& grid) {
    // The views side by side, row by row.
    return ArrangeViews(grid, [&](int row, int column, int x, int y, int width) {
        // Example: 96x96 views on a 9x9 grid give a width of 864. Row 1, column 2, pixel (5, 3)
        // lands at (96 + 3) * 864 + 2 * 96 + 5.
        return std::size_t(row * grid.tCount + y) * width + column * grid.sCount + x;
    });
}

RgbImage SceneLenslet(const SampleGrid& grid) {
    // One block of uCount x vCount pixels per position, a pixel per camera.
    return ArrangeViews(grid, [&](int row, int column, int x, int y, int width) {
        // Example: on a 9x9 grid, pixel (1, 1) of camera (row 0, column 0) lands at 9 * width + 9,
        // the corner of the second block down and across.
        return std::size_t(y * grid.vCount + row) * width + x * grid.uCount + column;
    });
}

void WriteTestPng(const std::string& path, const RgbImage& image) {
    std::string error;
    if (!WriteImageFile(path, image, ImageFormat::Png, error)) ADD_FAILURE() << error;
}

std::string SamplesOf(const std::string& fileBytes) {
    // Bytes shorter than the header give an empty string rather than a test failure.
    return fileBytes.size() < kLightFieldHeaderSize ? std::string() : fileBytes.substr(kLightFieldHeaderSize);
}

RgbImage ViewOf(const std::string& fileBytes, int u, int v) {
    RgbImage view;
    if (fileBytes.size() < kLightFieldHeaderSize) {
        ADD_FAILURE() << "no light field header";
        return view;
    }
    unsigned char raw[kLightFieldHeaderSize];
    std::memcpy(raw, fileBytes.data(), sizeof raw);
    const LightFieldHeader h = DecodeLightFieldHeader(raw);
    view.width = h.sCount;
    view.height = h.tCount;
    const std::size_t pixels = std::size_t(h.sCount) * std::size_t(h.tCount);
    view.pixels.resize(pixels);
    // Views follow one another in rows of uCount, each 3 * pixels bytes long. Example: 4x4 views
    // with uCount 3 put view (u 1, v 2) at the header plus 48 * (2 * 3 + 1) = 336.
    const std::size_t at = kLightFieldHeaderSize + 3 * pixels * (std::size_t(v) * h.uCount + u);
    if (fileBytes.size() < at + 3 * pixels) {
        ADD_FAILURE() << "the file ends before view (" << u << ", " << v << ")";
        return view;
    }
    std::memcpy(view.pixels.data(), fileBytes.data() + at, 3 * pixels);
    return view;
}
