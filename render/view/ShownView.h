#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// The six controls' raw values behind a frame: the sliders' positions and
// the check boxes' states, as the render thread read them.
struct SliderPositions {
    std::int32_t depthOfField = 0;    // Depth of Field, 1..10
    std::int32_t focalDistance = 0;   // Focal Distance, 0..10
    std::int32_t translateX = 0;      // Translate X, 0..100
    std::int32_t translateY = 0;      // Translate Y, 0..100
    std::int32_t interpolation = 0;   // Enable Interpolation: BST_CHECKED or BST_UNCHECKED
    std::int32_t depthOfFieldOn = 0;  // Enable Depth of Field: BST_CHECKED or BST_UNCHECKED
};

// What the view shows: the frame last presented and what made it, enough to
// render the same frame again with mirelo-render.
struct ShownView {
    std::vector<Rgb8> pixels;  // width x height, row 0 at the bottom; empty when the view shows grey
    std::int32_t width = 0;
    std::int32_t height = 0;
    SliderPositions positions;
    bool converged = false;   // the converged image rather than passes
    std::int64_t passes = 0;  // passes in the accumulation shown
    std::uint32_t seed = 0;   // the aperture generator's state where that accumulation began
};
