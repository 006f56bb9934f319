#pragma once

#include <cstdint>
#include <string>

#include "import/ImageEncoding.h"
#include "lightfield/RgbImage.h"

class CLightField;

// Epipolar-plane images: one image row (or column) of every camera along
// the light field's centre row (or column) of cameras, stacked one image
// row per camera. A point at disparity d draws a line that moves d pixels
// per camera, so the slopes show the depths.

struct EpiRequest {
    enum class Axis { None, Row, Column };
    Axis axis = Axis::None;
    std::int64_t index = 0;  // the image row (with Row) or column (with Column)
};

// Reads --epi's value, "row=R" or "column=C" with R and C whole numbers
// from 0; a UsageError otherwise.
EpiRequest ParseEpiRequest(const std::string& option, const std::string& text);

// Why request does not fit lightField's views (the row or column is past
// them), or empty when it does.
std::string EpiRequestProblem(const CLightField& lightField, const EpiRequest& request);

// The image, one row per camera. Along a row of cameras: camera columns
// left to right, each row the views' image row R, left to right. Along a
// column: camera rows top to bottom, each row the views' image column C,
// top to bottom. The centre camera of an even count is the one before the
// middle. The request must fit.
RgbImage EpipolarImage(const CLightField& lightField, const EpiRequest& request);

// The whole number by which an image of width x height is scaled up for a
// person to see: enough for 128 rows, but no more than keeps it within 4096
// pixels wide; 1 at the least.
std::int32_t EpiScale(std::int32_t width, std::int32_t height);

// image with each pixel repeated factor times across and down.
RgbImage ScaleNearest(const RgbImage& image, std::int32_t factor);

// mirelo-render's --epi: writes the scaled image to output in format, with
// messages on stderr; the tool's exit status.
int WriteEpipolarImage(const CLightField& lightField, const EpiRequest& request, const std::string& output,
                       ImageFormat format);
