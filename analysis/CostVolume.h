#pragma once

#include <cstddef>
#include <vector>

#include "analysis/DisparityViews.h"

// The matching cost of every pixel of the reference view at every trial
// disparity: the mean absolute grey difference between the reference pixel
// and where each other view shows the same point if it lies at that
// disparity, bilinearly interpolated. Low where the views agree.
//
// Occlusion: a point just beside a nearer surface is hidden from the
// cameras on that surface's side, whose differences would spoil its cost.
// With half grids, the cost is the lowest of five means: over every camera,
// and, each plus kHalfGridPenalty, over the cameras left of the reference
// (its own column included), right, above and below. For a straight
// occluding edge one half sees the point from every camera; the penalty
// keeps the halves, which match a flat patch or an edge along one side at
// more disparities than all cameras do, to where all cameras disagree. A
// half that is empty (one row of cameras has no cameras above or below)
// takes no part. Two grey levels rather than one: the rim of a flat patch
// before a textured surface, which one half matches at the surface's
// disparity too, then holds to the patch's own more firmly.
constexpr float kHalfGridPenalty = 2.0f;  // grey levels

// How a view is read between its pixels. Bilinear reads blur a half-pixel
// shift most and a whole-pixel one not at all, which pulls sub-pixel
// disparities towards whole-pixel shifts; Catmull-Rom cubic reads blur far
// less, at twice the arithmetic (done as two one-dimensional passes).
enum class CostInterpolation {
    Bilinear,
    Cubic,
};

enum class CostViews {
    AllViews,   // one mean over every camera
    HalfGrids,  // the lowest of that and the four half grids' means, these plus a penalty
};

// The cost slice of candidate k, width x height values, row by row: a loop
// per view and row that the compiler vectorises.
class CostSliceMaker {
public:
    CostSliceMaker(const DisparityViews& views, CostViews mode,
                   CostInterpolation interpolation = CostInterpolation::Cubic);
    void Make(std::size_t k, float* slice);
    // The means of each set of views at candidate k, for aggregating each
    // set before taking the lowest: Sets() planes of width x height.
    void MakeSetMeans(std::size_t k);
    std::size_t Sets() const { return m_sets.size(); }
    float SetPenalty(std::size_t set) const { return set == 0 ? 0.0f : kHalfGridPenalty; }
    float* SetMean(std::size_t set) { return &m_sums[set * std::size_t(m_views.width) * std::size_t(m_views.height)]; }

private:
    const DisparityViews& m_views;
    CostInterpolation m_interpolation;
    std::vector<std::vector<std::size_t>> m_sets;  // indices into views.others, one list per set
    std::vector<std::vector<int>> m_setsOfView;    // for each view, the sets that hold it
    std::vector<float> m_sums;                     // one width x height plane per set
    std::vector<float> m_row;                      // one row of differences
    std::vector<float> m_across;                   // a view read across, for the cubic's second pass
};

// The same slice, pixel by pixel and view by view, with each read clamped
// into the view: the plain statement of the cost that the fast one must match.
void ReferenceCostSlice(const DisparityViews& views, CostViews mode, std::size_t k, float* slice,
                        CostInterpolation interpolation = CostInterpolation::Cubic);
