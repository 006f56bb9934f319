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
// With half grids, the cost is the lowest of four means, over the cameras
// left of the reference (its own column included), right, above and below:
// for a straight occluding edge one of them sees the point from every camera.
// A set that is empty (one row of cameras has no cameras above or below)
// takes no part.

enum class CostViews {
    AllViews,   // one mean over every camera
    HalfGrids,  // the lowest mean of the four half grids
};

// The cost slice of candidate k, width x height values, row by row: a loop
// per view and row that the compiler vectorises.
class CostSliceMaker {
public:
    CostSliceMaker(const DisparityViews& views, CostViews mode);
    void Make(std::size_t k, float* slice);
    // The means of each set of views at candidate k, for aggregating each
    // set before taking the lowest: Sets() planes of width x height.
    void MakeSetMeans(std::size_t k);
    std::size_t Sets() const { return m_sets.size(); }
    float* SetMean(std::size_t set) { return &m_sums[set * std::size_t(m_views.width) * std::size_t(m_views.height)]; }

private:
    const DisparityViews& m_views;
    std::vector<std::vector<std::size_t>> m_sets;  // indices into views.others, one list per set
    std::vector<std::vector<int>> m_setsOfView;    // for each view, the sets that hold it
    std::vector<float> m_sums;                     // one width x height plane per set
    std::vector<float> m_row;                      // one row of differences
};

// The same slice, pixel by pixel and view by view, with each read clamped
// into the view: the plain statement of the cost that the fast one must match.
void ReferenceCostSlice(const DisparityViews& views, CostViews mode, std::size_t k, float* slice);
