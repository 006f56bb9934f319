// The workers' part of a fast pass, compiled for every SIMD target and
// chosen at run time.

#include "render/core/FastPass.h"

#include <algorithm>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
// Highway's foreach_target includes this file again once per SIMD target. Everything between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is therefore built once per target, and the
// HWY_ONCE part is built a single time.
#define HWY_TARGET_INCLUDE "render/core/FastPass.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "lightfield/ApertureRandom.h"
#include "render/core/SimdKernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace mirelo_simd {
namespace HWY_NAMESPACE {

// The cells of a pinhole segment, from the column and row tables.
void PinholeCells(const PinholeTables& tables, std::int32_t row, std::int32_t column, std::size_t n, Cells& cells) {
    const D d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    const std::int32_t rowIndex = tables.rowIndex[row];
    const std::int32_t* columnIndex = tables.columnIndex + column;
    const double* columnWeight = tables.columnWeight + column;
    const VI none = hn::Set(di, -1);
    const VI rowStart = hn::Set(di, rowIndex);
    const VD wt = hn::Set(d, tables.rowWeight[row]);
    const VD wu = hn::Set(d, tables.wu);
    const VD wv = hn::Set(d, tables.wv);
    std::size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        const VI index = hn::LoadU(di, columnIndex + k);
        // A lane hits only when both its column and its row hit, so a -1 in either table makes the
        // cell -1. The scalar tail below applies the same rule.
        const auto hit = hn::And(index > none, rowStart > none);
        hn::StoreU(hn::IfThenElse(hit, index + rowStart, none), di, cells.index + k);
        // Weight slots per pixel: 0 is the column's s weight, 1 the row's t weight, and 2 and 3
        // the camera's u and v weights, which are the same for every pixel of the pass.
        hn::StoreU(hn::LoadU(d, columnWeight + k), d, cells.weight[0] + k);
        hn::StoreU(wt, d, cells.weight[1] + k);
        hn::StoreU(wu, d, cells.weight[2] + k);
        hn::StoreU(wv, d, cells.weight[3] + k);
    }
    // This tail handles the n % lanes pixels that the vector loop left over, with the same
    // results.
    for (; k < n; ++k) {
        cells.index[k] = columnIndex[k] >= 0 && rowIndex >= 0 ? columnIndex[k] + rowIndex : -1;
        cells.weight[0][k] = columnWeight[k];
        cells.weight[1][k] = tables.rowWeight[row];
        cells.weight[2][k] = tables.wu;
        cells.weight[3][k] = tables.wv;
    }
}

void RenderFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    const PassBuffers& buffers = job.buffers;
    // Aperture rays move the camera per pixel, so they always blend all four cameras. Pinhole
    // passes use the count that PlanFastPass chose, which is 1 when both camera weights are
    // exactly 1.
    const int cameras = job.aperture ? 4 : job.pinhole.cameras;
    const double height = buffers.height;
    Rays rays;
    Cells cells;
    Colours colours;
    // The rows' pixels follow one another, so their draws do too: one jump
    // to the first, then each segment draws on from where the last stopped.
    std::uint32_t drawState =
        job.aperture
            ? ApertureRandom::Advance(job.drawState, 2 * std::uint64_t(rowBegin) * std::uint64_t(buffers.width))
            : 0;
    // t is i / height in double, then narrowed to float, as FillPinholeTables forms it. Skip
    // example: rowBegin 3 in a 640-wide frame jumps 2 x 3 x 640 = 3840 draws.
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        const auto t = static_cast<float>(i / height);
        for (std::int32_t j = 0; j < buffers.width; j += std::int32_t(kSegment)) {
            // The last segment of a row takes only what is left, so n may be below kSegment.
            const std::size_t n = std::min(kSegment, std::size_t(buffers.width - j));
            // p is the row-major index of the segment's first pixel. Sums use 3p because each
            // pixel holds three channels.
            const std::size_t p = std::size_t(i) * std::size_t(buffers.width) + std::size_t(j);
            if (job.aperture) {
                // TraceApertureRays carries drawState from one segment to the next. Segments must
                // therefore run left to right and rows in order, the pixel order the draws were
                // planned in.
                TraceApertureRays(job.ray, *job.table, drawState, job.columnS + j, t, n, rays);
                FindCells(job.grid, rays, n, cells);
            } else {
                PinholeCells(job.pinhole, i, j, n, cells);
            }
            LookUpColours(job.grid, cells, n, cameras, colours);
            AccumulateAndAverage(cells, colours, n, buffers.sums + 3 * p, buffers.counts + p, buffers.frame + p);
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mirelo_simd {
// HWY_EXPORT builds the table of per-target RenderFastRows versions, and HWY_DYNAMIC_DISPATCH
// picks the best supported entry at each call.
HWY_EXPORT(RenderFastRows);
void DispatchFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    HWY_DYNAMIC_DISPATCH(RenderFastRows)(job, rowBegin, rowEnd);
}
}  // namespace mirelo_simd

// The global RenderFastRows declared in FastPass.h forwards to the dispatcher. It sits outside
// mirelo_simd, so it does not clash with the per-target functions.
void RenderFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    mirelo_simd::DispatchFastRows(job, rowBegin, rowEnd);
}
#endif
