/*
 * Turns a light field's counts into per-axis scale, limit, count and step tables for the batch
 * lookups. FindAxisCell then maps one coordinate in [0, 1] to a cell and its lower weight by
 * scaling with count - 1 in float.
 */
#include "render/core/LookupGrid.h"

#include "lightfield/LightField.h"

LookupGrid MakeLookupGrid(const CLightField& lightField, bool interpolate) {
    LookupGrid grid;
    const std::int32_t counts[4] = {lightField.sCount, lightField.tCount, lightField.uCount, lightField.vCount};
    grid.interpolate = interpolate;
    // Returning early leaves every limit at 0, so FindAxisCell's check that the scaled value is
    // below the limit fails for every coordinate.
    if (lightField.sampleCount <= 0 || !lightField.samples) return grid;  // every limit 0: every lookup misses

    // With samples present every count is at least 1 and their product fits
    // an int32, so the steps do too.
    grid.samples = lightField.samples.get();
    grid.sampleCount = lightField.sampleCount;
    std::int32_t step = 1;
    for (int axis = 0; axis < 4; ++axis) {
        grid.scale[axis] = static_cast<double>(counts[axis]) - 1.0;
        grid.limit[axis] = interpolate ? counts[axis] - 1 : counts[axis];
        grid.count[axis] = counts[axis];
        grid.step[axis] = step;
        // Each step is the product of the earlier axes' counts. The v count is never multiplied in
        // because no axis follows it.
        if (axis < 3) step *= counts[axis];
    }
    return grid;
}

bool FindAxisCell(const LookupGrid& grid, int axis, double x, std::int32_t& cell, double& weight) {
    // The product is rounded to float and all tests use that float. For example, scale 9 and x
    // 0.55 give 4.95, so the cell is 4 and the weight is about 0.05.
    const auto scaled = static_cast<float>(grid.scale[axis] * x);
    // The test is written negated so that a NaN coordinate counts as a miss.
    if (!(scaled >= 0.0f && static_cast<double>(scaled) < grid.limit[axis])) return false;
    cell = static_cast<std::int32_t>(scaled);
    weight = static_cast<float>(1.0 - (static_cast<double>(scaled) - static_cast<double>(cell)));
    return true;
}
