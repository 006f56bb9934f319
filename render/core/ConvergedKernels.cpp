// The converged frame's resampling kernels, compiled for every SIMD target
// and chosen at run time. Unlike the passes' kernels they need not match any
// other code bit for bit: float, fused multiply-adds, any order.

#include "render/core/ConvergedKernels.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "render/core/ConvergedPlan.h"
#include "render/core/PassBuffers.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/core/ConvergedKernels.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/targets.h>

HWY_BEFORE_NAMESPACE();
namespace mirelo_converged {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

// out[c][j] += sum over k of weight[k x n + j] x line[c][first[j] + k], j < n,
// for the three channels' lines, which share their taps. Each line is
// readable a vector beyond its last sample. first never falls as j grows:
// where a vector's first samples lie within a vector's span (the view is no
// narrower than the image), tap k of all its lanes comes from one unaligned
// load, its lanes picked by one shuffle (none where they are consecutive)
// that serves every tap, or where all taps fit in one vector, from one load
// of each line; elsewhere the taps are gathered.
void ResampleAdd(const float* const line[3], const std::int32_t* first, const float* weight, std::int32_t taps,
                 std::size_t n, float* const out[3]) {
    const DF df;
    const DI di;
    const std::size_t lanes = hn::Lanes(df);
    const auto iota = hn::Iota(di, 0);
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) {
        const std::int32_t base = first[j];
        const auto sample = hn::LoadU(di, first + j);
        auto r = hn::LoadU(df, out[0] + j), g = hn::LoadU(df, out[1] + j), b = hn::LoadU(df, out[2] + j);
        const auto offset = hn::Sub(sample, hn::Set(di, base));
        if (hn::AllTrue(di, hn::Eq(offset, iota))) {
            for (std::int32_t k = 0; k < taps; ++k) {
                const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
                r = hn::MulAdd(w, hn::LoadU(df, line[0] + base + k), r);
                g = hn::MulAdd(w, hn::LoadU(df, line[1] + base + k), g);
                b = hn::MulAdd(w, hn::LoadU(df, line[2] + base + k), b);
            }
        } else if (first[j + lanes - 1] - base + taps <= static_cast<std::int32_t>(lanes)) {
            // Every tap's samples lie in one vector from base: each line is
            // loaded once, and each tap picks its lanes from it.
            const auto r0 = hn::LoadU(df, line[0] + base), g0 = hn::LoadU(df, line[1] + base),
                       b0 = hn::LoadU(df, line[2] + base);
            for (std::int32_t k = 0; k < taps; ++k) {
                const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
                const auto pick = hn::IndicesFromVec(df, hn::Add(offset, hn::Set(di, k)));
                r = hn::MulAdd(w, hn::TableLookupLanes(r0, pick), r);
                g = hn::MulAdd(w, hn::TableLookupLanes(g0, pick), g);
                b = hn::MulAdd(w, hn::TableLookupLanes(b0, pick), b);
            }
        } else if (first[j + lanes - 1] - base < static_cast<std::int32_t>(lanes)) {
            const auto pick = hn::IndicesFromVec(df, offset);
            for (std::int32_t k = 0; k < taps; ++k) {
                const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
                r = hn::MulAdd(w, hn::TableLookupLanes(hn::LoadU(df, line[0] + base + k), pick), r);
                g = hn::MulAdd(w, hn::TableLookupLanes(hn::LoadU(df, line[1] + base + k), pick), g);
                b = hn::MulAdd(w, hn::TableLookupLanes(hn::LoadU(df, line[2] + base + k), pick), b);
            }
        } else {
            for (std::int32_t k = 0; k < taps; ++k) {
                const auto w = hn::LoadU(df, weight + std::size_t(k) * n + j);
                const auto index = hn::Add(sample, hn::Set(di, k));
                r = hn::MulAdd(w, hn::GatherIndex(df, line[0], index), r);
                g = hn::MulAdd(w, hn::GatherIndex(df, line[1], index), g);
                b = hn::MulAdd(w, hn::GatherIndex(df, line[2], index), b);
            }
        }
        hn::StoreU(r, df, out[0] + j);
        hn::StoreU(g, df, out[1] + j);
        hn::StoreU(b, df, out[2] + j);
    }
    for (; j < n; ++j)
        for (std::size_t c = 0; c < 3; ++c) {
            float sum = out[c][j];
            for (std::int32_t k = 0; k < taps; ++k) sum += weight[std::size_t(k) * n + j] * line[c][first[j] + k];
            out[c][j] = sum;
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

// A byte row and its weight in a weighted sum of rows.
struct WeightedRow {
    const std::uint8_t* bytes;
    float weight;
};

// out[x] = sum over the rows of weight x bytes[x], x < n. The sums of a few
// vectors stay in registers while every row adds to them, so each byte is
// read once and each sum written once.
void SumRows(const WeightedRow* rows, std::size_t count, std::size_t n, float* out) {
    const DF df;
    const DI di;
    const hn::Rebind<std::uint8_t, DF> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto term = [&](std::size_t r, std::size_t x) {
        return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, rows[r].bytes + x)));
    };
    std::size_t x = 0;
    for (; x + 4 * lanes <= n; x += 4 * lanes) {
        auto s0 = hn::Zero(df), s1 = hn::Zero(df), s2 = hn::Zero(df), s3 = hn::Zero(df);
        for (std::size_t r = 0; r < count; ++r) {
            const auto w = hn::Set(df, rows[r].weight);
            s0 = hn::MulAdd(w, term(r, x), s0);
            s1 = hn::MulAdd(w, term(r, x + lanes), s1);
            s2 = hn::MulAdd(w, term(r, x + 2 * lanes), s2);
            s3 = hn::MulAdd(w, term(r, x + 3 * lanes), s3);
        }
        hn::StoreU(s0, df, out + x);
        hn::StoreU(s1, df, out + x + lanes);
        hn::StoreU(s2, df, out + x + 2 * lanes);
        hn::StoreU(s3, df, out + x + 3 * lanes);
    }
    for (; x + lanes <= n; x += lanes) {
        auto s = hn::Zero(df);
        for (std::size_t r = 0; r < count; ++r) s = hn::MulAdd(hn::Set(df, rows[r].weight), term(r, x), s);
        hn::StoreU(s, df, out + x);
    }
    for (; x < n; ++x) {
        float s = 0.0f;
        for (std::size_t r = 0; r < count; ++r) s += rows[r].weight * float(rows[r].bytes[x]);
        out[x] = s;
    }
}

// to[x] = sum over the rows r < count of term(r, x), the vector of lanes
// from x of row r's terms, for the whole vectors of n; returns where they
// end. Eight vectors at a time stay in registers while every row adds to
// them, so that each row's setup serves eight and each sum is written once.
template <class D, class Term>
std::size_t SumVectors(D d, std::size_t count, std::size_t n, const Term& term, hn::TFromD<D>* to) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t x = 0;
    for (; x + 8 * lanes <= n; x += 8 * lanes) {
        auto s0 = hn::Zero(d), s1 = hn::Zero(d), s2 = hn::Zero(d), s3 = hn::Zero(d);
        auto s4 = hn::Zero(d), s5 = hn::Zero(d), s6 = hn::Zero(d), s7 = hn::Zero(d);
        for (std::size_t r = 0; r < count; ++r) {
            s0 = hn::Add(term(r, x), s0);
            s1 = hn::Add(term(r, x + lanes), s1);
            s2 = hn::Add(term(r, x + 2 * lanes), s2);
            s3 = hn::Add(term(r, x + 3 * lanes), s3);
            s4 = hn::Add(term(r, x + 4 * lanes), s4);
            s5 = hn::Add(term(r, x + 5 * lanes), s5);
            s6 = hn::Add(term(r, x + 6 * lanes), s6);
            s7 = hn::Add(term(r, x + 7 * lanes), s7);
        }
        hn::StoreU(s0, d, to + x);
        hn::StoreU(s1, d, to + x + lanes);
        hn::StoreU(s2, d, to + x + 2 * lanes);
        hn::StoreU(s3, d, to + x + 3 * lanes);
        hn::StoreU(s4, d, to + x + 4 * lanes);
        hn::StoreU(s5, d, to + x + 5 * lanes);
        hn::StoreU(s6, d, to + x + 6 * lanes);
        hn::StoreU(s7, d, to + x + 7 * lanes);
    }
    for (; x + lanes <= n; x += lanes) {
        auto sum = hn::Zero(d);
        for (std::size_t r = 0; r < count; ++r) sum = hn::Add(sum, term(r, x));
        hn::StoreU(sum, d, to + x);
    }
    return x;
}

// Splits the sums of a row of sCount interleaved samples, each times unit,
// into the three channels' lines.
void SplitSums(const std::uint16_t* sums, std::size_t sCount, float unit, float* const line[3]) {
    const DF df;
    const DI di;
    const hn::Rebind<std::uint16_t, DF> d16;
    const std::size_t floats = hn::Lanes(df);
    const auto vunit = hn::Set(df, unit);
    const auto toFloat = [&](hn::Vec<decltype(d16)> v) {
        return hn::Mul(hn::ConvertTo(df, hn::PromoteTo(di, v)), vunit);
    };
    std::size_t x = 0;
    for (; x + floats <= sCount; x += floats) {
        hn::Vec<decltype(d16)> r, g, b;
        hn::LoadInterleaved3(d16, sums + 3 * x, r, g, b);
        hn::StoreU(toFloat(r), df, line[0] + x);
        hn::StoreU(toFloat(g), df, line[1] + x);
        hn::StoreU(toFloat(b), df, line[2] + x);
    }
    for (; x < sCount; ++x)
        for (std::size_t c = 0; c < 3; ++c) line[c][x] = float(sums[3 * x + c]) * unit;
}

// Splits a row of n interleaved samples, times scale, into its three
// channels' lines.
void Deinterleave(const float* row, std::size_t n, float scale, float* r, float* g, float* b) {
    const DF df;
    const std::size_t lanes = hn::Lanes(df);
    const auto factor = hn::Set(df, scale);
    std::size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        hn::Vec<DF> vr, vg, vb;
        hn::LoadInterleaved3(df, row + 3 * x, vr, vg, vb);
        hn::StoreU(hn::Mul(vr, factor), df, r + x);
        hn::StoreU(hn::Mul(vg, factor), df, g + x);
        hn::StoreU(hn::Mul(vb, factor), df, b + x);
    }
    for (; x < n; ++x) {
        r[x] = row[3 * x] * scale;
        g[x] = row[3 * x + 1] * scale;
        b[x] = row[3 * x + 2] * scale;
    }
}

// The negated sums over the rows of weight x bytes, for bytes of at most 4
// (the cell losses) of a row of sCount interleaved samples, split into the
// three channels' lines: in 16-bit integers, each weight rounded to a whole
// multiple of 1 / scale, the multiples summing to at most a quarter of
// 65535 so that no sum overflows, then back to float. Each row's rounding
// moves the mean loss by at most an eight-thousandth of a level; where
// there are too many rows for that, the sum is in float.
void SumLossRows(const WeightedRow* rows, std::size_t count, std::size_t sCount, std::vector<std::uint16_t>& multiples,
                 std::vector<std::uint16_t>& sums, float* scratch, float* const line[3]) {
    const std::size_t n = 3 * sCount;
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    float total = 0.0f;
    for (std::size_t r = 0; r < count; ++r) total += rows[r].weight;
    if (!(total > 0.0f)) {
        for (std::size_t c = 0; c < 3; ++c) std::fill(line[c], line[c] + sCount, 0.0f);
        return;
    }
    // Rounding adds at most half a unit to each multiple.
    const float budget = 65535.0f / 4.0f - 0.5f * float(count) - 1.0f;
    if (budget < 8192.0f) {
        SumRows(rows, count, n, scratch);
        Deinterleave(scratch, sCount, -1.0f, line[0], line[1], line[2]);
        return;
    }
    const float scale = budget / total;
    multiples.resize(count);
    for (std::size_t r = 0; r < count; ++r)
        multiples[r] = static_cast<std::uint16_t>(std::max(0.0f, rows[r].weight) * scale + 0.5f);
    sums.resize(n);
    std::uint16_t* const to = sums.data();
    const std::uint16_t* const multiple = multiples.data();
    const auto term = [&](std::size_t r, std::size_t x) {
        return hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, rows[r].bytes + x)), hn::Set(d16, multiple[r]));
    };
    std::size_t x = SumVectors(d16, count, n, term, to);
    for (; x < n; ++x) {
        std::uint32_t sum = 0;
        for (std::size_t r = 0; r < count; ++r) sum += std::uint32_t(multiples[r]) * rows[r].bytes[x];
        sums[x] = static_cast<std::uint16_t>(sum);
    }
    SplitSums(to, sCount, -1.0f / scale, line);
}

// out[x] = sum over the rows of weight x bytes[x], x < n, in 16-bit fixed
// point: each weight a whole multiple of a unit (at most 32767 of them,
// their sum at most 65535 less a unit a row, so that no sum overflows),
// each product b x multiple / 256 rounded to the nearest whole unit (the
// 15-bit fixed-point multiply of b x 128 and the multiple) and summed, then
// scaled back so that the weights' sum stays what it was. With at least
// 16384 units to share out (always, but for tens of thousands of rows, whose
// sum is in float), each row's rounding moves the mean by a few thousandths
// of a level at most.
void SumColourRows(const WeightedRow* rows, std::size_t count, std::size_t sCount, std::vector<std::int16_t>& multiples,
                   std::vector<std::uint16_t>& sums, float* scratch, float* const line[3]) {
    const std::size_t n = 3 * sCount;
    const hn::ScalableTag<std::int16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    float total = 0.0f, largest = 0.0f;
    for (std::size_t r = 0; r < count; ++r) {
        total += std::max(0.0f, rows[r].weight);
        largest = std::max(largest, rows[r].weight);
    }
    if (!(total > 0.0f)) {
        for (std::size_t c = 0; c < 3; ++c) std::fill(line[c], line[c] + sCount, 0.0f);
        return;
    }
    // Each multiple rounds up by at most half a unit and each product by at
    // most another half: sum 255 / 256 of the multiples + count / 2 <= 65535.
    const float budget = 65535.0f - float(count) - 1.0f;
    const float scale = std::min(budget / total, 32767.0f / largest);
    if (!(scale * total >= 16384.0f)) {
        SumRows(rows, count, n, scratch);
        Deinterleave(scratch, sCount, 1.0f, line[0], line[1], line[2]);
        return;
    }
    multiples.resize(count);
    std::int64_t units = 0;
    for (std::size_t r = 0; r < count; ++r) {
        const float m = std::min(32767.0f, std::max(0.0f, rows[r].weight) * scale + 0.5f);
        multiples[r] = static_cast<std::int16_t>(m);
        units += multiples[r];
    }
    sums.resize(n);
    auto* const to = reinterpret_cast<std::int16_t*>(sums.data());
    const std::int16_t* const multiple = multiples.data();
    const auto term = [&](std::size_t r, std::size_t x) {
        const auto b = hn::ShiftLeft<7>(hn::PromoteTo(d16, hn::LoadU(d8, rows[r].bytes + x)));
        return hn::MulFixedPoint15(b, hn::Set(d16, multiple[r]));
    };
    std::size_t x = SumVectors(d16, count, n, term, to);
    for (; x < n; ++x) {
        std::int32_t sum = 0;
        for (std::size_t r = 0; r < count; ++r) sum += (rows[r].bytes[x] * 128 * multiple[r] + 16384) >> 15;
        sums[x] = static_cast<std::uint16_t>(sum);
    }
    // Split into the lines, each sum a unit in the weights' own scale.
    SplitSums(sums.data(), sCount, 256.0f * total / float(units), line);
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
    // A lane reads its byte and the one a sample on, so the vector part stops
    // a sample before the end; its last vector overlaps the one before, which
    // finds the same losses again.
    const auto vector = [&](std::size_t x) {
        const hn::Vec<decltype(d8)> v[4] = {hn::LoadU(d8, a + x), hn::LoadU(d8, a + x + 3), hn::LoadU(d8, c + x),
                                            hn::LoadU(d8, c + x + 3)};
        const auto lo = hn::Min(hn::Min(v[0], v[1]), hn::Min(v[2], v[3]));
        const auto hi = hn::Max(hn::Max(v[0], v[1]), hn::Max(v[2], v[3]));
        // With a spread of one level the upper corners count sum - 4 lo,
        // which wrapping byte arithmetic gives exactly.
        const auto twice = hn::Add(lo, lo);
        const auto upper = hn::Sub(hn::Add(hn::Add(v[0], v[1]), hn::Add(v[2], v[3])), hn::Add(twice, twice));
        auto code = hn::Add(hn::Set(d8, 2), upper);
        const auto spread = hn::Sub(hi, lo);
        code = hn::IfThenElse(hn::Eq(spread, one), code, hn::Set(d8, 4));
        hn::StoreU(hn::IfThenZeroElse(hn::Eq(spread, hn::Zero(d8)), code), d8, losses + x);
    };
    std::size_t x = 0;
    if (lanes + 3 <= bytes) {
        for (; x + lanes + 3 <= bytes; x += lanes) vector(x);
        if (x + 3 < bytes) vector(bytes - 3 - lanes);
        x = bytes - 3;
    }
    for (; x < bytes; ++x) {
        const std::size_t x1 = x + 3 < bytes ? x + 3 : x;
        losses[x] = CellLoss(a[x], a[x1], c[x], c[x1]);
    }
}

// A group's truncation losses over the source rows that a chunk of output
// rows reads: each row's cell losses found once, at its slot, when first
// read. The losses are those of one camera of the group, which stands for
// all the cameras whose losses the group carries: they look at the same
// scene from nearby, and a camera's share of the losses is an expectation
// over its kernel's cells, which changes little between the images. So each
// source row's losses are found once per group rather than once per camera,
// and the cameras' terms of one row are summed as one.
struct GroupLosses {
    const Rgb8* image = nullptr;
    std::int32_t tCount = 0;
    std::int32_t lowest = 0;
    std::vector<std::int32_t> slot;  // of row lowest + r, or -1 when not read
    std::vector<bool> found;         // by slot
    std::vector<float> weight;       // by row lowest + r: its weight in the current output row
    std::vector<std::int32_t> rows;  // the rows with weight in it
    std::vector<std::uint8_t> losses;
    const std::uint8_t* Row(std::int32_t t, std::size_t sCount) {
        const auto at = std::size_t(slot[std::size_t(t - lowest)]);
        std::uint8_t* row = &losses[at * 3 * sCount];
        if (!found[at]) {
            // Cells on the last row are never hit with interpolation.
            const Rgb8* samples = image + std::size_t(t) * sCount;
            CellLosses(samples, t + 1 < tCount ? samples + sCount : samples, sCount, row);
            found[at] = true;
        }
        return row;
    }
    void Add(std::int32_t t, float w) {
        float& to = weight[std::size_t(t - lowest)];
        if (to == 0.0f) rows.push_back(t);
        to += w;
    }
};

// Makes room for the cell losses of the rows that the loss taps of the
// cameras whose losses the group carries read for output rows [rowBegin,
// rowEnd).
void FindLosses(const ConvergedPlan& plan, const ConvergedGroup& group, std::int32_t rowBegin, std::int32_t rowEnd,
                GroupLosses& out) {
    const std::size_t sCount = std::size_t(plan.sCount);
    std::int32_t lowest = plan.tCount, highest = -1;
    for (const std::size_t index : group.lossCameras) {
        const ConvergedCamera& camera = plan.cameras[index];
        const std::int32_t* cellFirst = &plan.cellRows.first[camera.cellRow.positions];
        const float* rowHit = &plan.rows.hit[camera.row.positions];
        for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
            if (!(rowHit[i] > 0.0f)) continue;
            lowest = std::min(lowest, cellFirst[i]);
            highest = std::max(highest, cellFirst[i] + camera.cellRow.taps - 1);
        }
    }
    out.lowest = lowest;
    const std::size_t span = highest < lowest ? 0 : std::size_t(highest - lowest + 1);
    out.slot.assign(span, -1);
    out.weight.assign(span, 0.0f);
    out.rows.clear();
    if (highest < lowest) return;
    std::int32_t used = 0;
    for (const std::size_t index : group.lossCameras) {
        const ConvergedCamera& camera = plan.cameras[index];
        const std::int32_t* cellFirst = &plan.cellRows.first[camera.cellRow.positions];
        const float* rowHit = &plan.rows.hit[camera.row.positions];
        const float* cellWeight = &plan.cellRows.weight[camera.cellRow.weights];
        for (std::int32_t i = rowBegin; i < rowEnd; ++i)
            for (std::int32_t k = 0; rowHit[i] > 0.0f && k < camera.cellRow.taps; ++k)
                if (cellWeight[std::size_t(i) * std::size_t(camera.cellRow.taps) + std::size_t(k)] != 0.0f &&
                    out.slot[std::size_t(cellFirst[i] + k - lowest)] < 0)
                    out.slot[std::size_t(cellFirst[i] + k - lowest)] = used++;
    }
    out.losses.resize(std::size_t(used) * 3 * sCount);
    out.found.assign(std::size_t(used), false);
    out.image = plan.cameras[group.cameras[group.cameras.size() / 2]].image;
    out.tCount = plan.tCount;
}

// A chunk's working rows: one output row of a group, as interleaved sums
// along t, then split into channel lines (padded a vector for the
// resampling's loads).
struct GroupRow {
    std::vector<WeightedRow> terms;
    std::vector<float> sums;
    std::vector<float> lines;
    std::vector<std::uint16_t> multiples, integerSums;  // of the losses
    std::vector<std::int16_t> colourMultiples;
    std::size_t stride = 0;
    void Size(std::size_t sCount, std::size_t pad) {
        sums.assign(3 * sCount, 0.0f);
        stride = sCount + pad;
        lines.assign(3 * stride, 0.0f);
    }
    float* Line(std::size_t channel) { return &lines[channel * stride]; }
};

// Sums the rows of terms into the group row and splits them into lines.
void SumAndSplit(GroupRow& row, std::size_t sCount) {
    float* const lines[3] = {row.Line(0), row.Line(1), row.Line(2)};
    SumColourRows(row.terms.data(), row.terms.size(), sCount, row.colourMultiples, row.integerSums, row.sums.data(),
                  lines);
}

// The loss lines are negated, so that resampling them adds the losses to
// the colour sums as they are to be taken off.
void SumLossesAndSplit(GroupRow& row, std::size_t sCount) {
    float* const lines[3] = {row.Line(0), row.Line(1), row.Line(2)};
    SumLossRows(row.terms.data(), row.terms.size(), sCount, row.multiples, row.integerSums, row.sums.data(), lines);
}

// out[j] = the channels' sums over total, plus lift, truncated to bytes
// and clamped to [0, 255], j < n; grey where total is 0. One reciprocal a
// pixel serves its three channels.
void WriteMeans(const float* r, const float* g, const float* b, const float* total, std::size_t n, float lift,
                Rgb8* out) {
    const DF df;
    const DI di;
    const hn::Rebind<std::uint8_t, DF> d8;
    const std::size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), top = hn::Set(df, 255.0f), up = hn::Set(df, lift);
    const auto grey = hn::Set(di, kNoSampleGrey.r);
    static_assert(kNoSampleGrey.r == kNoSampleGrey.g && kNoSampleGrey.g == kNoSampleGrey.b, "one grey level");
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) {
        const auto weight = hn::LoadU(df, total + j);
        const auto hit = hn::Gt(weight, zero);
        // Pixels without weight divide by one, so that every lane stays finite.
        const auto inverse = hn::Div(one, hn::IfThenElse(hit, weight, one));
        const auto whole = hn::RebindMask(di, hit);
        const auto channel = [&](const float* sums) {
            const auto mean = hn::Min(top, hn::Max(zero, hn::MulAdd(hn::LoadU(df, sums + j), inverse, up)));
            return hn::DemoteTo(d8, hn::IfThenElse(whole, hn::ConvertTo(di, mean), grey));
        };
        hn::StoreInterleaved3(channel(r), channel(g), channel(b), d8, reinterpret_cast<std::uint8_t*>(out + j));
    }
    for (; j < n; ++j) {
        if (!(total[j] > 0.0f)) {
            out[j] = kNoSampleGrey;
            continue;
        }
        const float inverse = 1.0f / total[j];
        const auto mean = [&](float sum) {
            // Clamped to [0, 255], where conversion truncates as floor does.
            return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, sum * inverse + lift)));
        };
        out[j] = Rgb8{mean(r[j]), mean(g[j]), mean(b[j])};
    }
}

// A group's rows read its cameras' source rows at many places at once, more
// than the hardware prefetchers follow, and a row is only a few cache lines
// long: so the rows that an output row kRowsAhead on reads are fetched ahead,
// the new ones from memory and the others back into the nearest cache.
constexpr std::int32_t kRowsAhead = 2;
constexpr std::size_t kCacheLine = 64;

void RenderConvergedRows(const ConvergedPlan& plan, std::int32_t rowBegin, std::int32_t rowEnd, Rgb8* frame) {
    const std::size_t width = std::size_t(plan.width);
    const std::size_t sCount = std::size_t(plan.sCount);
    const std::size_t rows = std::size_t(rowEnd - rowBegin);
    const bool losses = plan.interpolate;
    // The frame's sums, channel by channel: colour less the losses.
    constexpr std::size_t planes = 3;
    // Each thread keeps its working memory from chunk to chunk and frame to
    // frame: a chunk's sums are too large for the heap to keep, and mapping
    // them afresh each time costs every thread page faults.
    struct Scratch {
        std::vector<float> sums, weight;
        GroupRow colour, loss;
        GroupLosses groupLosses;
    };
    thread_local Scratch scratch;
    std::vector<float>& sums = scratch.sums;
    std::vector<float>& weight = scratch.weight;
    sums.assign(planes * rows * width, 0.0f);
    weight.assign(rows * width, 0.0f);
    const auto plane = [&](std::size_t p, std::size_t row) { return &sums[(p * rows + row) * width]; };
    const std::size_t pad = hn::Lanes(DF());
    GroupRow& colour = scratch.colour;
    GroupRow& loss = scratch.loss;
    colour.Size(sCount, pad);
    if (losses) loss.Size(sCount, pad);
    GroupLosses& groupLosses = scratch.groupLosses;

    // Group by group and row by row: the group's cameras' rows weighted
    // along t and summed, then resampled along s once, as its cameras share
    // their column taps.
    for (const ConvergedGroup& group : plan.groups) {
        if (losses) FindLosses(plan, group, rowBegin, rowEnd, groupLosses);
        const float* columnHit = &plan.columns.hit[group.column.positions];
        for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
            const std::size_t row = std::size_t(i - rowBegin);
            float hits = 0.0f;
            colour.terms.clear();
            loss.terms.clear();
            for (std::size_t c = 0; c < group.cameras.size(); ++c) {
                const ConvergedCamera& camera = plan.cameras[group.cameras[c]];
                const float rowHit = plan.rows.hit[camera.row.positions + std::size_t(i)];
                if (!(rowHit > 0.0f)) continue;
                hits += rowHit;
                const std::int32_t first = plan.rows.first[camera.row.positions + std::size_t(i)];
                if (i + kRowsAhead < rowEnd) {
                    const std::int32_t ahead = plan.rows.first[camera.row.positions + std::size_t(i + kRowsAhead)];
                    const auto* bytes =
                        reinterpret_cast<const std::uint8_t*>(camera.image + std::size_t(ahead) * sCount);
                    const std::size_t span = 3 * sCount * std::size_t(camera.row.taps);
                    std::size_t b = 0;
                    for (; b + 4 * kCacheLine <= span; b += 4 * kCacheLine) {
                        hwy::Prefetch(bytes + b);
                        hwy::Prefetch(bytes + b + kCacheLine);
                        hwy::Prefetch(bytes + b + 2 * kCacheLine);
                        hwy::Prefetch(bytes + b + 3 * kCacheLine);
                    }
                    for (; b < span; b += kCacheLine) hwy::Prefetch(bytes + b);
                }
                const float* rowWeight =
                    &plan.rows.weight[camera.row.weights + std::size_t(i) * std::size_t(camera.row.taps)];
                for (std::int32_t k = 0; k < camera.row.taps; ++k) {
                    const float w = rowWeight[k];
                    if (w == 0.0f) continue;
                    const Rgb8* source = camera.image + std::size_t(first + k) * sCount;
                    colour.terms.push_back({reinterpret_cast<const std::uint8_t*>(source), w});
                }
            }
            for (std::size_t c = 0; losses && c < group.lossCameras.size(); ++c) {
                const ConvergedCamera& camera = plan.cameras[group.lossCameras[c]];
                if (!(plan.rows.hit[camera.row.positions + std::size_t(i)] > 0.0f)) continue;
                const std::int32_t cellFirst = plan.cellRows.first[camera.cellRow.positions + std::size_t(i)];
                const float* cellWeight =
                    &plan.cellRows.weight[camera.cellRow.weights + std::size_t(i) * std::size_t(camera.cellRow.taps)];
                for (std::int32_t k = 0; k < camera.cellRow.taps; ++k) {
                    const float w = cellWeight[k];
                    if (w == 0.0f) continue;
                    groupLosses.Add(cellFirst + k, w);
                }
            }
            // The group's loss rows, each once, its weight reset for the next
            // output row.
            for (const std::int32_t t : groupLosses.rows) {
                float& w = groupLosses.weight[std::size_t(t - groupLosses.lowest)];
                loss.terms.push_back({groupLosses.Row(t, sCount), w * kLossUnit});
                w = 0.0f;
            }
            groupLosses.rows.clear();
            if (hits > 0.0f) {
                SumAndSplit(colour, sCount);
                const float* const colourLines[3] = {colour.Line(0), colour.Line(1), colour.Line(2)};
                float* const colourPlanes[3] = {plane(0, row), plane(1, row), plane(2, row)};
                ResampleAdd(colourLines, &plan.columns.first[group.column.positions],
                            &plan.columns.weight[group.column.weights], group.column.taps, width, colourPlanes);
                AddScaled(hits, columnHit, width, &weight[row * width]);
            }
            if (!loss.terms.empty()) {
                SumLossesAndSplit(loss, sCount);
                const float* const lossLines[3] = {loss.Line(0), loss.Line(1), loss.Line(2)};
                float* const lossPlanes[3] = {plane(0, row), plane(1, row), plane(2, row)};
                ResampleAdd(lossLines, &plan.cellColumns.first[group.cellColumn.positions],
                            &plan.cellColumns.weight[group.cellColumn.weights], group.cellColumn.taps, width,
                            lossPlanes);
            }
        }
    }

    // The means, less the truncation losses, truncated to bytes as a pass
    // truncates its averages. A hair more keeps a mean that is exactly a
    // whole level from falling to the level below.
    constexpr float kLift = 1.0f / 256.0f;
    for (std::size_t row = 0; row < rows; ++row)
        WriteMeans(plane(0, row), plane(1, row), plane(2, row), &weight[row * width], width, kLift,
                   frame + (std::size_t(rowBegin) + row) * width);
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
