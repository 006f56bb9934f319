// The converged frame's resampling kernels, compiled for every SIMD target
// and chosen at run time. Unlike the passes' kernels they need not match any
// other code bit for bit: float, fused multiply-adds, any order.

#include "render/core/ConvergedKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "render/core/ConvergedPlan.h"
#include "render/core/PassBuffers.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/core/ConvergedKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/targets.h>

HWY_BEFORE_NAMESPACE();
namespace mirelo_converged {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

// out[j] = sum over k of weight[k x n + j] x line[first[j] + k], j < n.
void ResampleLine(const float* line, const std::int32_t* first, const float* weight, std::int32_t taps, std::size_t n,
                  float* out) {
    const DF df;
    const DI di;
    const std::size_t lanes = hn::Lanes(df);
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) {
        const auto index = hn::LoadU(di, first + j);
        auto sum = hn::Zero(df);
        for (std::int32_t k = 0; k < taps; ++k) {
            const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
            sum = hn::MulAdd(w, hn::GatherIndex(df, line, hn::Add(index, hn::Set(di, k))), sum);
        }
        hn::StoreU(sum, df, out + j);
    }
    for (; j < n; ++j) {
        float sum = 0.0f;
        for (std::int32_t k = 0; k < taps; ++k) sum += weight[std::size_t(k) * n + j] * line[first[j] + k];
        out[j] = sum;
    }
}

// to[j] += w x from[j], j < n.
void AddScaled(float w, const float* from, std::size_t n, float* to) {
    const DF df;
    const std::size_t lanes = hn::Lanes(df);
    const auto weight = hn::Set(df, w);
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes)
        hn::StoreU(hn::MulAdd(weight, hn::LoadU(df, from + j), hn::LoadU(df, to + j)), df, to + j);
    for (; j < n; ++j) to[j] += w * from[j];
}

// What a cell's blend loses on average when truncated, with the camera
// blend's loss after it: nothing when its four corners are equal; when they
// differ by one level, the share of the upper ones (the blend's fraction),
// else about half a level; and the camera blend, whose inputs then differ
// too, another half.
float CellLoss(int a, int b, int c, int d) {
    const int lo = std::min(std::min(a, b), std::min(c, d));
    const int hi = std::max(std::max(a, b), std::max(c, d));
    if (hi == lo) return 0.0f;
    if (hi - lo > 1) return 1.0f;
    return 0.5f + 0.25f * float((a == hi) + (b == hi) + (c == hi) + (d == hi));
}

// Sums of the rows of one chunk: colour (three planes), with interpolation
// the truncation losses (three more), and weight.
struct RowSums {
    std::size_t planes, rows, width;
    std::vector<float> sum;     // plane by plane, row by row
    std::vector<float> weight;  // row by row
    float* Plane(std::size_t plane, std::size_t row) { return &sum[(plane * rows + row) * width]; }
};

// Adds one camera's share of rows [rowBegin, rowEnd) into sums.
void AddCamera(const ConvergedPlan& plan, const ConvergedCamera& camera, std::int32_t rowBegin, std::int32_t rowEnd,
               RowSums& sums) {
    const std::size_t width = std::size_t(plan.width), height = std::size_t(plan.height);
    const std::size_t sCount = std::size_t(plan.sCount);
    const bool losses = plan.interpolate;
    const auto rowTap = [&](const ConvergedTables& tables, const AxisTaps& axis, std::int32_t i, std::int32_t k) {
        return tables.weight[axis.weights + std::size_t(k) * height + std::size_t(i)];
    };
    const std::int32_t* blendFirst = &plan.rows.first[camera.row.positions];
    const std::int32_t* cellFirst = losses ? &plan.cellRows.first[camera.cellRow.positions] : nullptr;
    const float* rowHit = &plan.rows.hit[camera.row.positions];

    // The source rows these output rows take, each resampled along s once.
    std::int32_t lowest = plan.tCount, highest = -1;
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        lowest = std::min(lowest, blendFirst[i]);
        highest = std::max(highest, blendFirst[i] + camera.row.taps - 1);
        if (!losses) continue;
        lowest = std::min(lowest, cellFirst[i]);
        highest = std::max(highest, cellFirst[i] + camera.cellRow.taps - 1);
    }
    if (highest < lowest) return;
    std::vector<std::int32_t> slot(std::size_t(highest - lowest + 1), -1);
    std::int32_t used = 0;
    const auto mark = [&](const ConvergedTables& tables, const AxisTaps& axis, const std::int32_t* first) {
        for (std::int32_t i = rowBegin; i < rowEnd; ++i)
            for (std::int32_t k = 0; k < axis.taps; ++k)
                if (rowTap(tables, axis, i, k) != 0.0f && slot[std::size_t(first[i] + k - lowest)] < 0)
                    slot[std::size_t(first[i] + k - lowest)] = used++;
    };
    mark(plan.rows, camera.row, blendFirst);
    if (losses) mark(plan.cellRows, camera.cellRow, cellFirst);

    const std::size_t planes = sums.planes;
    std::vector<float> line(planes * sCount);
    std::vector<float> resampled(std::size_t(used) * planes * width);
    const auto out = [&](std::int32_t at, std::size_t plane) {
        return &resampled[(std::size_t(at) * planes + plane) * width];
    };
    for (std::int32_t t = lowest; t <= highest; ++t) {
        const std::int32_t at = slot[std::size_t(t - lowest)];
        if (at < 0) continue;
        const Rgb8* source = camera.image + std::size_t(t) * sCount;
        for (std::size_t s = 0; s < sCount; ++s) {
            line[s] = source[s].r;
            line[sCount + s] = source[s].g;
            line[2 * sCount + s] = source[s].b;
        }
        for (std::size_t plane = 0; plane < 3; ++plane)
            ResampleLine(&line[plane * sCount], &plan.columns.first[camera.column.positions],
                         &plan.columns.weight[camera.column.weights], camera.column.taps, width, out(at, plane));
        if (!losses) continue;
        // The loss of the cell whose lower corner this sample is; cells on the
        // last row or column are never hit with interpolation.
        const Rgb8* next = t + 1 < plan.tCount ? source + sCount : source;
        for (std::size_t s = 0; s < sCount; ++s) {
            const std::size_t s1 = s + 1 < sCount ? s + 1 : s;
            line[3 * sCount + s] = CellLoss(source[s].r, source[s1].r, next[s].r, next[s1].r);
            line[4 * sCount + s] = CellLoss(source[s].g, source[s1].g, next[s].g, next[s1].g);
            line[5 * sCount + s] = CellLoss(source[s].b, source[s1].b, next[s].b, next[s1].b);
        }
        for (std::size_t plane = 3; plane < 6; ++plane)
            ResampleLine(&line[plane * sCount], &plan.cellColumns.first[camera.cellColumn.positions],
                         &plan.cellColumns.weight[camera.cellColumn.weights], camera.cellColumn.taps, width,
                         out(at, plane));
    }

    // Along t, into the sums.
    const float* columnHit = &plan.columns.hit[camera.column.positions];
    const auto addRows = [&](const ConvergedTables& tables, const AxisTaps& axis, const std::int32_t* first,
                             std::int32_t i, std::size_t firstPlane) {
        const std::size_t row = std::size_t(i - rowBegin);
        for (std::int32_t k = 0; k < axis.taps; ++k) {
            const float w = rowTap(tables, axis, i, k);
            if (w == 0.0f) continue;
            const std::int32_t at = slot[std::size_t(first[i] + k - lowest)];
            for (std::size_t plane = firstPlane; plane < firstPlane + 3; ++plane)
                AddScaled(w, out(at, plane), width, sums.Plane(plane, row));
        }
    };
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        addRows(plan.rows, camera.row, blendFirst, i, 0);
        if (losses) addRows(plan.cellRows, camera.cellRow, cellFirst, i, 3);
        AddScaled(rowHit[i], columnHit, width, &sums.weight[std::size_t(i - rowBegin) * width]);
    }
}

void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame) {
    const std::size_t width = std::size_t(plan.width);
    const std::size_t rows = std::size_t(rowEnd - rowBegin);
    RowSums sums{plan.interpolate ? 6u : 3u, rows, width, {}, {}};
    sums.sum.assign(sums.planes * rows * width, 0.0f);
    sums.weight.assign(rows * width, 0.0f);
    for (const ConvergedCamera& camera : plan.cameras) AddCamera(plan, camera, rowBegin, rowEnd, sums);

    // The means, less the truncation losses, truncated to bytes as a pass
    // truncates its averages. A hair more keeps a mean that is exactly a
    // whole level from falling to the level below.
    constexpr float kLift = 1.0f / 256.0f;
    for (std::size_t row = 0; row < rows; ++row) {
        Rgb8* out = frame + (std::size_t(rowBegin) + row) * width;
        for (std::size_t j = 0; j < width; ++j) {
            const float total = sums.weight[row * width + j];
            if (!(total > 0.0f)) {
                out[j] = kNoSampleGrey;
                continue;
            }
            std::uint8_t channel[3];
            for (std::size_t ch = 0; ch < 3; ++ch) {
                float sum = sums.Plane(ch, row)[j];
                if (plan.interpolate) sum -= sums.Plane(3 + ch, row)[j];
                const float mean = sum / total + kLift;
                channel[ch] = static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, std::floor(mean))));
            }
            out[j] = Rgb8{channel[0], channel[1], channel[2]};
        }
    }
}

const char* ConvergedKernelTarget() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_converged
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mirelo_converged {
HWY_EXPORT(RenderConvergedRows);
HWY_EXPORT(ConvergedKernelTarget);
}  // namespace mirelo_converged

void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame) {
    HWY_DYNAMIC_DISPATCH(mirelo_converged::RenderConvergedRows)(plan, rowBegin, rowEnd, frame);
}

const char* ConvergedKernelTarget() { return HWY_DYNAMIC_DISPATCH(mirelo_converged::ConvergedKernelTarget)(); }
#endif
