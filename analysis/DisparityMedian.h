#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// Moves each depth edge onto the colour edge beside it. Aggregation windows
// and interpolation taps let a near surface's edge decide the cost of the
// flat far pixels next to it, so the near disparity spills a few pixels
// over onto them. A weighted median over a window, each neighbour weighted
// by its likeness of colour, gives such a pixel the disparity of the
// pixels of its own colour, most of which lie beyond the spill. Pixels
// whose window holds no disparity more than a few bins from their own keep
// theirs untouched, so smooth and slanted surfaces and sub-pixel detail
// stay as matched.
struct MedianSettings {
    std::int32_t radius = 9;       // of the window, in pixels
    float colourSigma = 4.0f;      // RGB distance at which a neighbour's weight falls to 0.6
    std::int32_t binsPerStep = 4;  // the median's resolution, in bins per trial step
    std::int32_t keepBins = 2;     // a median this close (in bins) to the pixel's own leaves it
};

// disparity: width x height values, row by row, none below lowest (the
// first trial), step the trial spacing; colour the reference view's, as
// many. threads share the rows.
void EdgeMedian(const std::vector<Rgb8>& colour, std::int32_t width, std::int32_t height, double lowest, double step,
                const MedianSettings& settings, unsigned threads, std::vector<float>& disparity);
