#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"

// The per-pixel state a pass works on, owned by the renderer: three channel
// sums and a sample count per pixel, and the frame of averages. Pixels run
// row by row from the bottom row, columns left to right.
struct PassBuffers {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t* sums = nullptr;    // 3 per pixel: red, green, blue
    std::int32_t* counts = nullptr;  // samples since the last restart
    Rgb8* frame = nullptr;           // the averages, as shown
};

// The colour of a pixel that has no sample yet.
constexpr Rgb8 kNoSampleGrey{127, 127, 127};
