// The workers' part of a fast pass, compiled for every SIMD target and
// chosen at run time.

#include "render/core/FastPass.h"

#include <algorithm>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/core/FastPass.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/core/SimdKernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace mirelo_simd {
namespace HWY_NAMESPACE {

// The cells of a pinhole segment, from the column and row tables.
void PinholeCells(const PinholeTables& tables, std::int32_t row, std::int32_t column, std::size_t n, Cells& cells) {
    const std::int32_t rowIndex = tables.rowIndex[row];
    const double wt = tables.rowWeight[row];
    const std::size_t padded = std::min(kSegment, (n + kMaxLanes - 1) / kMaxLanes * kMaxLanes);
    for (std::size_t k = 0; k < padded; ++k) {
        const bool inside = k < n;
        const std::int32_t columnIndex = inside ? tables.columnIndex[column + std::int32_t(k)] : -1;
        cells.index[k] = columnIndex >= 0 && rowIndex >= 0 ? columnIndex + rowIndex : -1;
        cells.weight[0][k] = inside ? tables.columnWeight[column + std::int32_t(k)] : 0.0;
        cells.weight[1][k] = wt;
        cells.weight[2][k] = tables.wu;
        cells.weight[3][k] = tables.wv;
    }
}

// Adds a segment's hits into its pixels' sums, unless a channel sum would
// pass the int32 limit, and spreads each pixel's count over its channels.
void Accumulate(const Cells& cells, const Colours& colours, std::size_t n, std::int32_t* sums, std::int32_t* counts,
                std::int32_t* channelCounts) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t* sum = sums + 3 * k;
        if (cells.index[k] >= 0) {
            const std::int32_t r = colours.channel[0][k], g = colours.channel[1][k], b = colours.channel[2][k];
            if (sum[0] <= kMax - r && sum[1] <= kMax - g && sum[2] <= kMax - b) {
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                ++counts[k];
            }
        }
        channelCounts[3 * k] = channelCounts[3 * k + 1] = channelCounts[3 * k + 2] = counts[k];
    }
}

void RenderFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    const PassBuffers& buffers = job.buffers;
    const int cameras = job.aperture ? 4 : job.pinhole.cameras;
    const double height = buffers.height;
    Rays rays;
    Cells cells;
    Colours colours;
    std::int32_t channelCounts[3 * kSegment];
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        const auto t = static_cast<float>(i / height);
        for (std::int32_t j = 0; j < buffers.width; j += std::int32_t(kSegment)) {
            const std::size_t n = std::min(kSegment, std::size_t(buffers.width - j));
            const std::size_t p = std::size_t(i) * std::size_t(buffers.width) + std::size_t(j);
            if (job.aperture) {
                TraceApertureRays(job.ray, *job.table, job.draws + 2 * p, job.columnS + j, t, n, rays);
                FindCells(job.grid, rays, n, cells);
            } else {
                PinholeCells(job.pinhole, i, j, n, cells);
            }
            LookUpColours(job.grid, cells, n, cameras, colours);
            Accumulate(cells, colours, n, buffers.sums + 3 * p, buffers.counts + p, channelCounts);
            Average(buffers.sums + 3 * p, channelCounts, 3 * n, reinterpret_cast<std::uint8_t*>(buffers.frame + p));
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mirelo_simd {
HWY_EXPORT(RenderFastRows);
void DispatchFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    HWY_DYNAMIC_DISPATCH(RenderFastRows)(job, rowBegin, rowEnd);
}
}  // namespace mirelo_simd

void RenderFastRows(const FastPassJob& job, std::int32_t rowBegin, std::int32_t rowEnd) {
    mirelo_simd::DispatchFastRows(job, rowBegin, rowEnd);
}
#endif
