#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"

class CLightField;

// What the batch lookups need to know of a light field, in the form the
// vector code wants it. Built once per pass.
struct LookupGrid {
    const Rgb8* samples = nullptr;  // null when no lookup can hit
    std::int32_t sampleCount = 0;   // samples in the array
    double scale[4] = {};           // count - 1 per axis (s, t, u, v), for the scaled coordinates
    double limit[4] = {};           // a cell hits when 0 <= cell < limit on every axis
    double count[4] = {};           // the counts, for the sample index
    std::int32_t step[4] = {};      // index step per axis: 1, sCount, sCount x tCount, ...
    bool interpolate = false;       // the 16-corner blend rather than the lower corner
};

// The grid of lightField for lookups with or without interpolation. The
// limits are count for the lower corner and count - 1 for the blend (which
// needs the upper neighbour), never below 0; on a light field without
// samples nothing can hit.
LookupGrid MakeLookupGrid(const CLightField& lightField, bool interpolate);

// The cell of one scaled coordinate x on one axis (t and v already turned
// round, as 1 - t and 1 - v), as the batch lookups find it: false on a miss,
// else the cell and the weight of its lower index.
bool FindAxisCell(const LookupGrid& grid, int axis, double x, std::int32_t& cell, double& weight);
