#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/DisparityRange.h"
#include "lightfield/Rgb8.h"

// Estimates the disparity range of a scene whose input says nothing of it,
// by a plane sweep over a few views reduced in size and turned grey.
//
// For each trial disparity d, in steps of a quarter pixel of the views as
// found, every view is moved back by d times its camera's offset from the
// grid's centre; where d is the disparity of the surface a pixel sees, the
// views agree there. The cost is the variance across the views, box-filtered.
// Each textured pixel whose cost has one clear minimum votes for its best d,
// refined between the steps; the range is the 2nd to the 98th percentile of
// the votes, widened by 10 %.

// One camera's view as the sweep sees it.
struct SweepView {
    double x = 0.0;           // camera offset from the grid's centre, in camera steps, right
    double y = 0.0;           // and up
    std::vector<float> grey;  // the reduced grey copy, top row first, 0 to 255
};

struct SweepInput {
    std::int32_t width = 0, height = 0;  // of the reduced copies
    double scaleX = 1.0;                 // reduced pixels per pixel as found, across
    double scaleY = 1.0;                 // and down
    std::vector<SweepView> views;
};

// The cameras the sweep uses, as indices row by row from the top-left
// camera: the row and the column through the grid's centre, at most nine
// cameras along each, evenly spread and taking in both ends.
std::vector<std::size_t> SweepCameras(std::int32_t columns, std::int32_t rows);

// The factor by which views of width x height are reduced for the sweep, so
// that their longer side is at most a few hundred pixels.
std::int32_t SweepReduction(std::int32_t width, std::int32_t height);

// The grey copy of a width x height view (top row first), each pixel
// averaging a factor x factor block; a partial block at the right or bottom
// edge is left out.
std::vector<float> ReducedGrey(const Rgb8* pixels, std::int32_t width, std::int32_t height, std::int32_t factor);

// The range, in pixels as found per camera step, or nothing when too few
// pixels are textured and match clearly (a flat or inconsistent input), or
// the views are too small to sweep.
// The sweep covers disparities that move the outermost camera's view by up
// to an eighth of its width or height. Bands of rows go to threads workers.
std::optional<DisparityRange> EstimateDisparity(const SweepInput& input, unsigned threads);
