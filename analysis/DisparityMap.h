#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CostVolume.h"
#include "analysis/DisparityRange.h"
#include "lightfield/LightField.h"

// The disparity of every pixel of one view of a light field, at the views'
// full resolution, in pixels per camera step, positive for near points (as
// mirelo-pack's --disparity counts them, in the file's own views).
//
// The steps, each a choice of DisparityOptions:
// 1. the range to search: given, or the plane sweep's estimate, widened;
// 2. a cost slice for each trial disparity (CostVolume.h), the trials an
//    eighth of a pixel apart at the outermost camera (a quarter leaves
//    flat patches to the surface behind them more often), the views read
//    by cubic interpolation;
// 3. each set of views' slice smoothed within surfaces by a guided filter
//    (5 x 5), then the lowest of the sets taken;
// 4. semi-global matching over the volume (SemiGlobal.h), which carries
//    disparities into flat patches from their edges;
// 5. each pixel's lowest cost, refined between trials by a parabola;
// 6. a confidence from how far the lowest cost sits below its best rival
//    a few trials away (none for a flat-bottomed valley or for noise);
// 7. depth edges moved onto the colour edges beside them by a weighted
//    median of like-coloured neighbours (DisparityMedian.h), which takes
//    back what a near surface's edge spills onto flat pixels behind it;
// 8. optionally, unconfident pixels filled from confident ones of like
//    colour (DisparityFill.h): it helps large flat patches and hurts fine
//    detail, so it is off by default.
// Slices go to the threads as they come free.

enum class CostAggregation {
    None,    // each pixel alone
    Box,     // the mean over a square window
    Guided,  // the guided filter
};

struct DisparityOptions {
    float translateX = 0.0f, translateY = 0.0f;  // the view, as the sliders set it (within +-0.5)
    std::optional<DisparityRange> range;         // the disparities to search; else estimated
    CostViews views = CostViews::HalfGrids;
    CostInterpolation interpolation = CostInterpolation::Cubic;
    CostAggregation aggregation = CostAggregation::Guided;  // of each slice
    std::int32_t radius = 2;                                // of the aggregation window
    bool semiGlobal = true;                                 // then semi-global matching over the volume
    bool subpixel = true;                                   // the parabola between trials
    bool fill = false;                                      // unconfident pixels from their confident neighbours
    double stepAtEdge = 0.125;                              // trial spacing: pixels of move at the outermost camera
    unsigned threads = 0;                                   // 0: one per core
    bool edgeMedian = true;  // depth edges moved onto the colour edges beside them (DisparityMedian.h)
};

struct DisparityMap {
    std::int32_t width = 0, height = 0;
    std::int32_t refU = 0, refV = 0;  // the camera whose view it is
    std::vector<float> disparity;     // width x height, top row first
    std::vector<float> confidence;    // 0 (no idea) to 1
    DisparityRange searched;          // the range of the trials
    std::string rangeSource;          // "given", "estimated" or the fallback's reason
};

// The map, or nothing with why when the light field has no parallax or no
// samples. Running out of memory throws std::bad_alloc.
std::optional<DisparityMap> ComputeDisparityMap(const CLightField& field, const DisparityOptions& options,
                                                std::string& why);

// The map of views prepared with trials step apart (DisparityViews.h), into
// map's size, disparity, confidence and searched range.
void MatchViews(const DisparityViews& views, const DisparityOptions& options, double step, DisparityMap& map);

// The estimated disparity range of a light field in memory (the plane sweep
// over its central row and column, as the importer runs it), or nothing when
// it finds no clear disparity.
std::optional<DisparityRange> EstimateLightFieldRange(const CLightField& field, unsigned threads);

// The reduced grey views of the central row and column of a light field
// with samples, as the importer gives them to the plane sweep.
struct SweepInput;
SweepInput SweepOfLightField(const CLightField& field);
