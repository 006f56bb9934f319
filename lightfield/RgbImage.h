#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// The one RGB image of the program: a still, a camera's view, a decoded
// file. Row 0 is the top row, rows packed one after another, each width
// samples long.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Rgb8> pixels;
};
