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

// One source row as float planes: red, green, blue from row, and with next
// (the row above it in the image, t + 1) the three channels' cell losses.
void RowPlanes(const Rgb8* row, const Rgb8* next, std::size_t n, float* r, float* g, float* b, float* losses) {
    const DF df;
    const DI di;
    const hn::Rebind<std::uint8_t, DF> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    const auto* above = reinterpret_cast<const std::uint8_t*>(next);
    float* out[3] = {r, g, b};
    std::size_t s = 0;
    // A lane reads its sample and the next one along s, so the vector part
    // stops a sample before the end.
    for (; s + lanes < n; s += lanes) {
        hn::Vec<decltype(d8)> c[4][3];
        hn::LoadInterleaved3(d8, bytes + 3 * s, c[0][0], c[0][1], c[0][2]);
        for (int ch = 0; ch < 3; ++ch) hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, c[0][ch])), df, out[ch] + s);
        if (!losses) continue;
        hn::LoadInterleaved3(d8, bytes + 3 * (s + 1), c[1][0], c[1][1], c[1][2]);
        hn::LoadInterleaved3(d8, above + 3 * s, c[2][0], c[2][1], c[2][2]);
        hn::LoadInterleaved3(d8, above + 3 * (s + 1), c[3][0], c[3][1], c[3][2]);
        for (int ch = 0; ch < 3; ++ch) {
            hn::Vec<DI> v[4];
            for (int k = 0; k < 4; ++k) v[k] = hn::PromoteTo(di, c[k][ch]);
            const auto lo = hn::Min(hn::Min(v[0], v[1]), hn::Min(v[2], v[3]));
            const auto hi = hn::Max(hn::Max(v[0], v[1]), hn::Max(v[2], v[3]));
            auto upper = hn::Zero(di);
            for (int k = 0; k < 4; ++k) upper = hn::Add(upper, hn::IfThenElseZero(hn::Eq(v[k], hi), hn::Set(di, 1)));
            const auto spread = hn::Sub(hi, lo);
            const auto oneLevel = hn::MulAdd(hn::ConvertTo(df, upper), hn::Set(df, 0.25f), hn::Set(df, 0.5f));
            const auto loss =
                hn::IfThenElse(hn::RebindMask(df, hn::Eq(spread, hn::Set(di, 1))), oneLevel, hn::Set(df, 1.0f));
            hn::StoreU(hn::IfThenZeroElse(hn::RebindMask(df, hn::Eq(spread, hn::Zero(di))), loss), df,
                       losses + ch * n + s);
        }
    }
    for (; s < n; ++s) {
        out[0][s] = row[s].r;
        out[1][s] = row[s].g;
        out[2][s] = row[s].b;
        if (!losses) continue;
        const std::size_t s1 = s + 1 < n ? s + 1 : s;
        losses[s] = CellLoss(row[s].r, row[s1].r, next[s].r, next[s1].r);
        losses[n + s] = CellLoss(row[s].g, row[s1].g, next[s].g, next[s1].g);
        losses[2 * n + s] = CellLoss(row[s].b, row[s1].b, next[s].b, next[s1].b);
    }
}

// The planes a chunk of rows sums: colour (red, green, blue) and, with
// interpolation, the truncation losses of the three.
struct Planes {
    std::size_t count, rows, length;
    std::vector<float> data;  // plane by plane, row by row
    void Reset(std::size_t planes, std::size_t rowCount, std::size_t rowLength) {
        count = planes;
        rows = rowCount;
        length = rowLength;
        data.assign(planes * rowCount * rowLength, 0.0f);
    }
    float* Row(std::size_t plane, std::size_t row) { return &data[(plane * rows + row) * length]; }
};

// Adds one camera's rows [rowBegin, rowEnd), resampled along t only, into
// sums (one row of sCount per output row), and its hit shares into hits.
void AddCameraRows(const ConvergedPlan& plan, const ConvergedCamera& camera, std::int32_t rowBegin, std::int32_t rowEnd,
                   Planes& sums, float* hits) {
    const std::size_t height = std::size_t(plan.height), sCount = std::size_t(plan.sCount);
    const bool losses = plan.interpolate;
    const auto rowTap = [&](const ConvergedTables& tables, const AxisTaps& axis, std::int32_t i, std::int32_t k) {
        return tables.weight[axis.weights + std::size_t(k) * height + std::size_t(i)];
    };
    const std::int32_t* blendFirst = &plan.rows.first[camera.row.positions];
    const std::int32_t* cellFirst = losses ? &plan.cellRows.first[camera.cellRow.positions] : nullptr;
    const float* rowHit = &plan.rows.hit[camera.row.positions];

    // The source rows these output rows take, each turned into planes once.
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

    const std::size_t planes = sums.count;
    std::vector<float> source(std::size_t(used) * planes * sCount);
    const auto plane = [&](std::int32_t at, std::size_t p) { return &source[(std::size_t(at) * planes + p) * sCount]; };
    for (std::int32_t t = lowest; t <= highest; ++t) {
        const std::int32_t at = slot[std::size_t(t - lowest)];
        if (at < 0) continue;
        const Rgb8* row = camera.image + std::size_t(t) * sCount;
        // Cells on the last row or column are never hit with interpolation.
        const Rgb8* next = t + 1 < plan.tCount ? row + sCount : row;
        RowPlanes(row, next, sCount, plane(at, 0), plane(at, 1), plane(at, 2), losses ? plane(at, 3) : nullptr);
    }

    // Along t, into the sums.
    const auto addRows = [&](const ConvergedTables& tables, const AxisTaps& axis, const std::int32_t* first,
                             std::int32_t i, std::size_t firstPlane) {
        for (std::int32_t k = 0; k < axis.taps; ++k) {
            const float w = rowTap(tables, axis, i, k);
            if (w == 0.0f) continue;
            const std::int32_t at = slot[std::size_t(first[i] + k - lowest)];
            for (std::size_t p = firstPlane; p < firstPlane + 3; ++p)
                AddScaled(w, plane(at, p), sCount, sums.Row(p, std::size_t(i - rowBegin)));
        }
    };
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        hits[i - rowBegin] += rowHit[i];
        addRows(plan.rows, camera.row, blendFirst, i, 0);
        if (losses) addRows(plan.cellRows, camera.cellRow, cellFirst, i, 3);
    }
}

void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame) {
    const std::size_t width = std::size_t(plan.width), sCount = std::size_t(plan.sCount);
    const std::size_t rows = std::size_t(rowEnd - rowBegin);
    const std::size_t planes = plan.interpolate ? 6 : 3;
    Planes sums, groupSums;
    sums.Reset(planes, rows, width);
    std::vector<float> weight(rows * width, 0.0f), groupHits(rows), line(width);

    // Group by group: the cameras' rows resampled along t and summed, then
    // the sums resampled along s, which the group's cameras share.
    for (const ConvergedGroup& group : plan.groups) {
        groupSums.Reset(planes, rows, sCount);
        std::fill(groupHits.begin(), groupHits.end(), 0.0f);
        for (const std::size_t c : group.cameras)
            AddCameraRows(plan, plan.cameras[c], rowBegin, rowEnd, groupSums, groupHits.data());
        const float* columnHit = &plan.columns.hit[group.column.positions];
        for (std::size_t row = 0; row < rows; ++row) {
            if (!(groupHits[row] > 0.0f)) continue;
            for (std::size_t p = 0; p < planes; ++p) {
                const bool blend = p < 3;
                const ConvergedTables& tables = blend ? plan.columns : plan.cellColumns;
                const AxisTaps& axis = blend ? group.column : group.cellColumn;
                ResampleLine(groupSums.Row(p, row), &tables.first[axis.positions], &tables.weight[axis.weights],
                             axis.taps, width, line.data());
                AddScaled(1.0f, line.data(), width, sums.Row(p, row));
            }
            AddScaled(groupHits[row], columnHit, width, &weight[row * width]);
        }
    }

    // The means, less the truncation losses, truncated to bytes as a pass
    // truncates its averages. A hair more keeps a mean that is exactly a
    // whole level from falling to the level below.
    constexpr float kLift = 1.0f / 256.0f;
    for (std::size_t row = 0; row < rows; ++row) {
        Rgb8* out = frame + (std::size_t(rowBegin) + row) * width;
        for (std::size_t j = 0; j < width; ++j) {
            const float total = weight[row * width + j];
            if (!(total > 0.0f)) {
                out[j] = kNoSampleGrey;
                continue;
            }
            std::uint8_t channel[3];
            for (std::size_t ch = 0; ch < 3; ++ch) {
                float sum = sums.Row(ch, row)[j];
                if (plan.interpolate) sum -= sums.Row(3 + ch, row)[j];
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
