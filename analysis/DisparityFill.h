#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// Fills the disparity of pixels the matching could not tell (flat patches,
// where every trial costs the same) from the confident pixels around them
// of like colour: a joint bilateral average over a wide window, each
// neighbour weighted by its confidence squared and its likeness of colour.
// A surface's flat patch takes the disparity of the textured edges of the
// same surface, while another surface's pixels, of other colours, count
// little. Filled pixels keep their own low confidence.
struct FillSettings {
    std::int32_t radius = 24;   // of the window, in pixels
    float threshold = 0.5f;     // pixels less confident than this are filled
    float colourSigma = 12.0f;  // grey levels of colour difference that halve a weight, roughly
};

void FillUnconfident(const std::vector<Rgb8>& colour, std::int32_t width, std::int32_t height,
                     const std::vector<float>& confidence, const FillSettings& settings, unsigned threads,
                     std::vector<float>& disparity);
