#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"
#include "render/core/ViewSettings.h"

class CLightField;
class PassWorkers;

// The converged image as a sum of resampled camera images.
//
// A pass looks each pixel up through a point (du, dv) drawn evenly over the
// aperture disc. The point picks the camera cell (and, with interpolation,
// the four tent weights of the cameras around it) and shifts the image
// position by (x, y) = (aS du, aT dv) samples. So camera c's share of a pixel
// is the integral over the disc of its tent weight times the camera's image
// at the pixel's position shifted by (x, y): a fixed blur kernel K_c(x, y),
// the same for every pixel, applied to the camera's image.
//
// The plan integrates the disc on a fine grid of equal cells. Each kernel is
// held as the product of its two marginals: exact where the camera's tent
// lies wholly inside the disc; on the rim, where the tents are cut, a kernel
// is cut into strips along t, each close to a product. Each marginal, as
// prefix sums over the grid's cells, gives with the image's own
// reconstruction (bilinear, or the lower sample) the exact weight of every
// sample: a table of taps per output column and per output row, the pinhole
// tables' shape with a few taps. A shifted position that leaves the image is a miss: it adds neither
// colour nor weight, so every tap table comes with its hit weight, and a
// pixel's colour is its weighted colour sum over its weight sum.
//
// With interpolation each lookup also truncates two blends to bytes, which
// takes from a pass's samples what a float sum would keep: nothing where the
// blended values are equal, about half a level where they differ. A second
// set of tables, over the image cells the lookups fall in rather than their
// blend, carries each cell's expected loss into the frame the same way.

// Taps of one camera along one axis: taps per output position, and where
// its first samples, weights and hit shares start in their ConvergedTables.
struct AxisTaps {
    std::int32_t taps = 0;
    std::size_t positions = 0;  // of first and hit: one per output position
    // Of weight: tap k of position i at weights + k x n + i along s (the
    // columns), at weights + i x taps + k along t (the rows).
    std::size_t weights = 0;
};

struct ConvergedTables {
    std::vector<std::int32_t> first;  // the first sample a position reads
    std::vector<float> weight;        // as AxisTaps::weights says
    std::vector<float> hit;           // the share of the lookups that hit
};

// A camera's share, or with a kernel cut into strips one strip's: its image
// and its row taps, with the camera's weight folded in. Cameras whose row
// taps are the same (those inside the disc in one camera row) share them.
struct ConvergedCamera {
    const Rgb8* image = nullptr;  // the camera's first sample
    AxisTaps row;                 // the lookups' blends
    AxisTaps cellRow;             // the cells the lookups fall in (interpolation only)
};

// Cameras whose column taps are the same: those of one camera column whose
// kernels lie wholly inside the disc (on a disc many cameras wide, with the
// rim's cameras of that column), on such a disc those of a camera column of
// the rim alone, or else a camera (or strip) of the rim alone. Their rows
// are summed first, then resampled along s once.
struct ConvergedGroup {
    AxisTaps column, cellColumn;
    std::vector<std::size_t> cameras;  // indices into ConvergedPlan::cameras
    // The cameras whose truncation losses the group carries, resampled along
    // s with its cell taps: with interpolation a camera column's inside
    // group carries those of the rim's cameras of that column too, whose
    // groups then carry none; otherwise a group carries its own.
    std::vector<std::size_t> lossCameras;
};

struct ConvergedPlan {
    std::int32_t width = 0;   // of the view
    std::int32_t height = 0;  // of the view
    std::int32_t sCount = 0;  // of the camera images
    std::int32_t tCount = 0;
    bool interpolate = false;  // blends, and their truncation losses
    std::vector<ConvergedCamera> cameras;
    std::vector<ConvergedGroup> groups;
    // Columns' weights sum to the hit share; rows' weights carry the
    // camera's weight too.
    ConvergedTables columns, rows, cellColumns, cellRows;
};

// Plans the converged frame of a width x height view of lightField with
// settings, whose depth of field must be on; the tables are filled on the
// workers' threads. A plan without cameras means that every lookup misses.
// Throws std::bad_alloc when the tables cannot be had.
void PlanConverged(const CLightField& lightField, const ViewSettings& settings, std::int32_t width, std::int32_t height,
                   PassWorkers& workers, ConvergedPlan& plan);
