#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "import/ImportLightField.h"
#include "lightfield/RgbImage.h"

// Small synthetic views for the importer's tests, and ways to look into
// what it imported.

// width x height pixels of one grey level.
RgbImage FlatView(std::int32_t width, std::int32_t height, std::uint8_t grey);

// A white vertical bar barWidth pixels wide, its left edge at column left,
// on black.
RgbImage BarView(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t barWidth);

// A fixed random texture of grey blocks, moved right by dx and down by dy
// pixels: a scene at one disparity, seen from one camera.
RgbImage TexturedView(std::int32_t width, std::int32_t height, std::int32_t dx, std::int32_t dy);

// Writes view(column, row) of a columns x rows grid into folder as
// out_RR_CC.png, the camera-array layout; fails the test when it cannot.
void WriteCameraArray(const std::string& folder, std::int32_t columns, std::int32_t rows,
                      const std::function<RgbImage(std::int32_t column, std::int32_t row)>& view);

// Writes image as a PNG at path; fails the test when it cannot.
void WritePng(const std::string& path, const RgbImage& image);

// The view of camera (u, v) of an imported light field.
RgbImage ImportedView(const ImportedLightField& field, std::int32_t u, std::int32_t v);

// The centre of a view's brightness (its red channel), in pixels.
struct Centroid {
    double x = 0.0, y = 0.0;
};
Centroid BrightCentroid(const RgbImage& view);
