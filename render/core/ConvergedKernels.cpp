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

// Rows are held interleaved, three channels to a sample, as the light field
// holds them: out[j] = sum over k of weight[k x n + j] x line[3 (first[j] + k)
// + channel], j < n.
void ResampleLine(const float* line, std::int32_t channel, const std::int32_t* first, const float* weight,
                  std::int32_t taps, std::size_t n, float* out) {
    const DF df;
    const DI di;
    const std::size_t lanes = hn::Lanes(df);
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) {
        const auto sample = hn::LoadU(di, first + j);
        const auto index = hn::Add(hn::Add(sample, hn::Add(sample, sample)), hn::Set(di, channel));
        auto sum = hn::Zero(df);
        for (std::int32_t k = 0; k < taps; ++k) {
            const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
            sum = hn::MulAdd(w, hn::GatherIndex(df, line, hn::Add(index, hn::Set(di, 3 * k))), sum);
        }
        hn::StoreU(sum, df, out + j);
    }
    for (; j < n; ++j) {
        float sum = 0.0f;
        for (std::int32_t k = 0; k < taps; ++k)
            sum += weight[std::size_t(k) * n + j] * line[3 * (first[j] + k) + channel];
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

// to[j] += w x from[j], j < n, from bytes.
void AddScaledBytes(float w, const std::uint8_t* from, std::size_t n, float* to) {
    const DF df;
    const DI di;
    const hn::Rebind<std::uint8_t, DF> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto weight = hn::Set(df, w);
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) {
        const auto x = hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, from + j)));
        hn::StoreU(hn::MulAdd(weight, x, hn::LoadU(df, to + j)), df, to + j);
    }
    for (; j < n; ++j) to[j] += w * float(from[j]);
}

// What a cell's blend loses on average when truncated, with the camera
// blend's loss after it, in quarter levels: nothing when its four corners
// are equal; when they differ by one level, the share of the upper ones (the
// blend's fraction), else about half a level; and the camera blend, whose
// inputs then differ too, another half.
constexpr float kLossUnit = 0.25f;

std::uint8_t CellLoss(int a, int b, int c, int d) {
    const int lo = std::min(std::min(a, b), std::min(c, d));
    const int hi = std::max(std::max(a, b), std::max(c, d));
    if (hi == lo) return 0;
    if (hi - lo > 1) return 4;
    return std::uint8_t(2 + (a == hi) + (b == hi) + (c == hi) + (d == hi));
}

// The cell losses of a source row of n samples (interleaved, as the row),
// each cell's corners the sample, the next along s, and the two in next (the
// row above in the image, t + 1).
void CellLosses(const Rgb8* row, const Rgb8* next, std::size_t n, std::uint8_t* losses) {
    const hn::ScalableTag<std::uint8_t> d8;
    const std::size_t lanes = hn::Lanes(d8);
    const auto* a = reinterpret_cast<const std::uint8_t*>(row);
    const auto* c = reinterpret_cast<const std::uint8_t*>(next);
    const std::size_t bytes = 3 * n;
    const auto one = hn::Set(d8, 1);
    std::size_t x = 0;
    // A lane reads its byte and the one a sample on, so the vector part stops
    // a sample before the end.
    for (; x + lanes + 3 <= bytes; x += lanes) {
        const hn::Vec<decltype(d8)> v[4] = {hn::LoadU(d8, a + x), hn::LoadU(d8, a + x + 3), hn::LoadU(d8, c + x),
                                            hn::LoadU(d8, c + x + 3)};
        const auto lo = hn::Min(hn::Min(v[0], v[1]), hn::Min(v[2], v[3]));
        const auto hi = hn::Max(hn::Max(v[0], v[1]), hn::Max(v[2], v[3]));
        auto code = hn::Set(d8, 2);
        for (const auto& corner : v) code = hn::Add(code, hn::IfThenElseZero(hn::Eq(corner, hi), one));
        const auto spread = hn::Sub(hi, lo);
        code = hn::IfThenElse(hn::Eq(spread, one), code, hn::Set(d8, 4));
        hn::StoreU(hn::IfThenZeroElse(hn::Eq(spread, hn::Zero(d8)), code), d8, losses + x);
    }
    for (; x < bytes; ++x) {
        const std::size_t x1 = x + 3 < bytes ? x + 3 : x;
        losses[x] = CellLoss(a[x], a[x1], c[x], c[x1]);
    }
}

// Rows of interleaved sums: colour and, with interpolation, the truncation
// losses; row by row, each length floats.
struct RowSums {
    std::size_t rows = 0, length = 0;
    bool losses = false;
    std::vector<float> colour, loss;
    void Reset(std::size_t rowCount, std::size_t rowLength, bool withLosses) {
        rows = rowCount;
        length = rowLength;
        losses = withLosses;
        colour.assign(rows * length, 0.0f);
        loss.assign(withLosses ? rows * length : 0, 0.0f);
    }
    float* Colour(std::size_t row) { return &colour[row * length]; }
    float* Loss(std::size_t row) { return &loss[row * length]; }
};

// Adds one camera's rows [rowBegin, rowEnd), resampled along t only, into
// sums (one interleaved row of sCount samples per output row), and its hit
// shares into hits.
void AddCameraRows(const ConvergedPlan& plan, const ConvergedCamera& camera, std::int32_t rowBegin, std::int32_t rowEnd,
                   RowSums& sums, float* hits) {
    const std::size_t height = std::size_t(plan.height), sCount = std::size_t(plan.sCount);
    const bool losses = plan.interpolate;
    const auto rowTap = [&](const ConvergedTables& tables, const AxisTaps& axis, std::int32_t i, std::int32_t k) {
        return tables.weight[axis.weights + std::size_t(k) * height + std::size_t(i)];
    };
    const std::int32_t* blendFirst = &plan.rows.first[camera.row.positions];
    const std::int32_t* cellFirst = losses ? &plan.cellRows.first[camera.cellRow.positions] : nullptr;
    const float* rowHit = &plan.rows.hit[camera.row.positions];
    const auto sourceRow = [&](std::int32_t t) {
        return reinterpret_cast<const std::uint8_t*>(camera.image + std::size_t(t) * sCount);
    };

    // The colours along t, straight from the samples.
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        hits[i - rowBegin] += rowHit[i];
        float* to = sums.Colour(std::size_t(i - rowBegin));
        for (std::int32_t k = 0; k < camera.row.taps; ++k) {
            const float w = rowTap(plan.rows, camera.row, i, k);
            if (w != 0.0f) AddScaledBytes(w, sourceRow(blendFirst[i] + k), 3 * sCount, to);
        }
    }
    if (!losses) return;

    // The losses along t, each source row's cell losses found once.
    std::int32_t lowest = plan.tCount, highest = -1;
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        lowest = std::min(lowest, cellFirst[i]);
        highest = std::max(highest, cellFirst[i] + camera.cellRow.taps - 1);
    }
    if (highest < lowest) return;
    std::vector<std::int32_t> slot(std::size_t(highest - lowest + 1), -1);
    std::int32_t used = 0;
    for (std::int32_t i = rowBegin; i < rowEnd; ++i)
        for (std::int32_t k = 0; rowHit[i] > 0.0f && k < camera.cellRow.taps; ++k)
            if (rowTap(plan.cellRows, camera.cellRow, i, k) != 0.0f && slot[std::size_t(cellFirst[i] + k - lowest)] < 0)
                slot[std::size_t(cellFirst[i] + k - lowest)] = used++;
    std::vector<std::uint8_t> cellLosses(std::size_t(used) * 3 * sCount);
    for (std::int32_t t = lowest; t <= highest; ++t) {
        const std::int32_t at = slot[std::size_t(t - lowest)];
        if (at < 0) continue;
        // Cells on the last row are never hit with interpolation.
        const Rgb8* row = camera.image + std::size_t(t) * sCount;
        CellLosses(row, t + 1 < plan.tCount ? row + sCount : row, sCount, &cellLosses[std::size_t(at) * 3 * sCount]);
    }
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        if (!(rowHit[i] > 0.0f)) continue;
        float* to = sums.Loss(std::size_t(i - rowBegin));
        for (std::int32_t k = 0; k < camera.cellRow.taps; ++k) {
            const float w = rowTap(plan.cellRows, camera.cellRow, i, k);
            if (w == 0.0f) continue;
            const std::int32_t at = slot[std::size_t(cellFirst[i] + k - lowest)];
            AddScaledBytes(w * kLossUnit, &cellLosses[std::size_t(at) * 3 * sCount], 3 * sCount, to);
        }
    }
}

void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame) {
    const std::size_t width = std::size_t(plan.width), sCount = std::size_t(plan.sCount);
    const std::size_t rows = std::size_t(rowEnd - rowBegin);
    const bool losses = plan.interpolate;
    // The frame's sums, channel by channel: colour, then the losses.
    const std::size_t planes = losses ? 6 : 3;
    std::vector<float> sums(planes * rows * width, 0.0f), weight(rows * width, 0.0f);
    const auto plane = [&](std::size_t p, std::size_t row) { return &sums[(p * rows + row) * width]; };
    RowSums groupSums;
    std::vector<float> groupHits(rows), line(width);

    // Group by group: the cameras' rows resampled along t and summed, then
    // the sums resampled along s, which the group's cameras share.
    for (const ConvergedGroup& group : plan.groups) {
        groupSums.Reset(rows, 3 * sCount, losses);
        std::fill(groupHits.begin(), groupHits.end(), 0.0f);
        for (const std::size_t c : group.cameras)
            AddCameraRows(plan, plan.cameras[c], rowBegin, rowEnd, groupSums, groupHits.data());
        const float* columnHit = &plan.columns.hit[group.column.positions];
        for (std::size_t row = 0; row < rows; ++row) {
            if (!(groupHits[row] > 0.0f)) continue;
            for (std::int32_t ch = 0; ch < 3; ++ch) {
                ResampleLine(groupSums.Colour(row), ch, &plan.columns.first[group.column.positions],
                             &plan.columns.weight[group.column.weights], group.column.taps, width, line.data());
                AddScaled(1.0f, line.data(), width, plane(std::size_t(ch), row));
                if (!losses) continue;
                ResampleLine(groupSums.Loss(row), ch, &plan.cellColumns.first[group.cellColumn.positions],
                             &plan.cellColumns.weight[group.cellColumn.weights], group.cellColumn.taps, width,
                             line.data());
                AddScaled(1.0f, line.data(), width, plane(3 + std::size_t(ch), row));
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
                float sum = plane(ch, row)[j];
                if (losses) sum -= plane(3 + ch, row)[j];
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
