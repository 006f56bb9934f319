#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"
#include "render/core/ViewSettings.h"

class CLightField;
class PassWorkers;

// The converged frame of a narrow aperture by quadrature: every pixel looked
// up through a fixed set of aperture points spread evenly over the disc's
// area (rings of equal area, points evenly round each), with the lookups'
// own arithmetic, truncations included, and averaged as a pass averages its
// samples. Where the disc spans about a camera step or less, a pixel's
// lookups differ mostly by how their blends truncate, which no sum of
// resampled images can follow; a few hundred fixed points do.
//
// Whether the resampled sum is not close enough for these settings, and so
// the quadrature is the way to render them.
bool NeedsConvergedQuadrature(const CLightField& lightField, const ViewSettings& settings);

// Renders the frame (row 0 at the bottom) on the workers' threads. Depth of
// field must be on. False when memory runs out.
bool RenderConvergedQuadrature(const CLightField& lightField, const ViewSettings& settings, std::int32_t width,
                               std::int32_t height, PassWorkers& workers, Rgb8* frame);
