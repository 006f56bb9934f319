#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"

struct ConvergedPlan;

// Renders rows [rowBegin, rowEnd) of a planned converged frame into frame
// (the whole view, row 0 at the bottom), with the best SIMD target the
// machine has: every camera of the plan resampled through its tables and
// summed, then each pixel's colour sum divided by its weight sum, or grey
// where no lookup hits. Rows are independent: threads may share a frame.
void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame);

// The name of the SIMD target the kernels run on now.
const char* ConvergedKernelTarget();
