#pragma once

#include <cstdint>
#include <memory>

#include "render/core/FastPassJob.h"
#include "render/core/ViewSettings.h"

class CLightField;

// The fast pass. Its frames, sums, counts and aperture draws are exactly
// those of the reference pass, by a different route:
//   1. the render thread notes the generator's state and moves it on past
//      the pass's aperture draws, two per pixel in pixel order (PlanFastPass);
//   2. then any thread may render any rows, in any order (RenderFastRows):
//      each run of pixels draws its own aperture points from that state,
//      then finds rays, cells and weights in SIMD, reads the corners with
//      prefetching and blends and averages in SIMD, all in the
//      straightforward code's order of operations.
// A pinhole pass has its own route: its lookups split into per-column and
// per-row tables, and a camera with both weights exactly 1 is read alone.

// The per-pass storage of the fast pass, allocated once for a view size.
class FastPassStorage {
public:
    FastPassStorage(std::int32_t width, std::int32_t height);  // empty when it cannot be had
    bool IsEmpty() const { return !m_pRowWeight; }

private:
    friend FastPassJob PlanFastPass(const CLightField&, const ViewSettings&, const PassBuffers&, FastPassStorage&);
    std::unique_ptr<float[]> m_pColumnS;             // per column
    std::unique_ptr<std::int32_t[]> m_pColumnIndex;  // per column
    std::unique_ptr<double[]> m_pColumnWeight;       // per column
    std::unique_ptr<std::int32_t[]> m_pRowIndex;     // per row
    std::unique_ptr<double[]> m_pRowWeight;          // per row
};

// Prepares a pass: takes its aperture draws from ApertureRandom (render
// thread only) or fills the pinhole tables.
FastPassJob PlanFastPass(const CLightField& lightField, const ViewSettings& settings, const PassBuffers& buffers,
                         FastPassStorage& storage);

// Renders rows [rowBegin, rowEnd) of a planned pass, with the best SIMD
// target the machine has. Rows are independent: threads may share a pass.
void RenderFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd);
