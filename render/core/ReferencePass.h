#pragma once

#include "render/core/PassBuffers.h"
#include "render/core/ViewSettings.h"

class CLightField;

// The straightforward pass: one CLightField::TraceRay per pixel, in pixel
// order, each result added into the sums and averaged at once. It is kept as
// simple as it can be on purpose: the fast pass must give exactly its frames,
// sums, counts and aperture draws, and the tests and benchmarks hold the two
// side by side.
void RenderReferencePass(const CLightField& lightField, const ViewSettings& settings, const PassBuffers& buffers);
