// The vector kernels of the fast pass, compiled once per SIMD target
// (through hwy/foreach_target.h). Every kernel
// does exactly the arithmetic of the straightforward code, operation for
// operation in the same order and precision, on several pixels at once: no
// fused multiply-add, no reassociation, no reciprocal for a division.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "lightfield/ApertureRandom.h"
#include "lightfield/Rgb8.h"
#include "render/core/ApertureTable.h"
#include "render/core/FastPassJob.h"
#include "render/core/LookupGrid.h"

#if defined(MIRELO_SIMD_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MIRELO_SIMD_KERNELS_INL_H_
#undef MIRELO_SIMD_KERNELS_INL_H_
#else
#define MIRELO_SIMD_KERNELS_INL_H_
#endif

HWY_BEFORE_NAMESPACE();
namespace mirelo_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;
using DI = hn::Rebind<std::int32_t, D>;
using VD = hn::Vec<D>;
using VI = hn::Vec<DI>;

// The most lanes a vector of doubles has on any target: sizes scratch arrays.
constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

// Pixels handled together between two stages; a multiple of every lane count.
constexpr std::size_t kSegment = 256;

// A double rounded to float as a plain conversion rounds it, held in a
// double. The emulated targets clamp values beyond the float range to the
// largest float instead of rounding them to infinity; from FLT_MAX plus half
// an ulp on, round to nearest gives infinity, so those lanes are set to it.
HWY_INLINE VD RoundToFloat(VD x) {
    const D d;
    const double kOverflow = 33554431.0 * 10141204801825835211973625643008.0;  // (2^25 - 1) x 2^103
    const VD rounded = hn::PromoteTo(d, hn::DemoteTo(DF(), x));
    const VD inf = hn::Set(d, std::numeric_limits<double>::infinity());
    return hn::IfThenElse(hn::Abs(x) >= hn::Set(d, kOverflow), hn::CopySign(inf, x), rounded);
}

// A blended channel truncated toward zero to a whole byte, as a double:
// NaN and anything not above 0 give 0, anything from 255 on gives 255.
HWY_INLINE VD TruncateChannel(VD x) {
    const D d;
    const DI di;
    const VD positive = hn::IfThenElseZero(x > hn::Zero(d), x);
    const VD clamped = hn::Min(positive, hn::Set(d, 255.0));
    return hn::PromoteTo(d, hn::DemoteTo(di, clamped));
}

// One channel of the four-corner blend with weights a (lower first index)
// and b (lower second index), in the literal order:
//   p1 x (1 - b) x a + p2 x (1 - a) x b + p0 x a x b + p3 x ((1 - b) x (1 - a)).
HWY_INLINE VD BlendChannel(VD p0, VD p1, VD p2, VD p3, VD a, VD b) {
    const VD one = hn::Set(D(), 1.0);
    const VD notA = one - a;
    const VD notB = one - b;
    VD x = (p1 * notB) * a + (p2 * notA) * b;
    x = x + (p0 * a) * b;
    x = x + p3 * (notB * notA);
    return TruncateChannel(x);
}

// The Words at byte offsets offset[0], offset[1], ... from base, one per
// lane of dw, each read with a plain load and the vector put together in
// registers, half by half: a vector loaded back from lanes stored one by one
// cannot take them from the store buffer and waits until they reach the
// cache. Plain loads, not a gather instruction: on the Ice Lake servers we
// measured, eight of them took well under half the time of one eight-lane
// gather.
template <class DW>
HWY_INLINE hn::VFromD<DW> LoadLanes(DW dw, const std::uint8_t* base, const std::int32_t* offset) {
#if HWY_TARGET != HWY_SCALAR
    if constexpr (hn::MaxLanes(DW()) > 1) {
        const hn::Half<DW> half;
        return hn::Combine(dw, LoadLanes(half, base, offset + hn::MaxLanes(half)), LoadLanes(half, base, offset));
    }
#endif
    hn::TFromD<DW> word;
    std::memcpy(&word, base + offset[0], sizeof(word));
    return hn::Set(dw, word);
}

// Reads, for each lane, the Word at byte offset "at" from samples, lowest
// byte first; unless wholeReads is false, when a lane's word may reach past
// the end of the array: then only its first used bytes, one by one, with
// zeros above them.
template <typename Word>
HWY_INLINE hn::Vec<hn::Rebind<Word, D>> ReadLanes(const Rgb8* samples, VI at, bool wholeReads, int used) {
    const DI di;
    const hn::Rebind<Word, D> dw;
    std::int32_t offset[kMaxLanes];
    hn::StoreU(at, di, offset);
    const auto* base = reinterpret_cast<const std::uint8_t*>(samples);
    if (wholeReads) return LoadLanes(dw, base, offset);
    Word packed[kMaxLanes];
    for (std::size_t lane = 0; lane < hn::Lanes(di); ++lane) {
        Word bytes = 0;
        for (int b = 0; b < used; ++b) bytes |= Word(base[offset[lane] + b]) << (8 * b);
        packed[lane] = bytes;
    }
    return hn::LoadU(dw, packed);
}

// The channels of the samples at byte offsets "at" from samples, one per
// lane: each read as four bytes, its own three and one past, but where a lane
// may hold the last sample (wholeReads false).
HWY_INLINE void SampleChannels(const Rgb8* samples, VI at, bool wholeReads, VI (&channel)[3]) {
    const DI di;
    const VI bytes = hn::BitCast(di, ReadLanes<std::uint32_t>(samples, at, wholeReads, 3));
    const VI byte = hn::Set(di, 0xFF);
    channel[0] = hn::And(bytes, byte);
    channel[1] = hn::And(hn::ShiftRight<8>(bytes), byte);
    channel[2] = hn::And(hn::ShiftRight<16>(bytes), byte);
}

// The channels of the two samples along s at byte offsets "at" from samples,
// one pair per lane, as doubles: each pair read as eight bytes, its own six
// and two past, but where a lane may hold the last sample (wholeReads false).
HWY_INLINE void SamplePairChannels(const Rgb8* samples, VI at, bool wholeReads, VD (&lower)[3], VD (&upper)[3]) {
    const D d;
    const hn::Rebind<std::uint64_t, D> du;
    const hn::Rebind<std::int64_t, D> ds;
    const auto bytes = ReadLanes<std::uint64_t>(samples, at, wholeReads, 6);
    const auto byte = hn::Set(du, 0xFF);
    const auto channel = [&](auto shifted) { return hn::ConvertTo(d, hn::BitCast(ds, hn::And(shifted, byte))); };
    lower[0] = channel(bytes);
    lower[1] = channel(hn::ShiftRight<8>(bytes));
    lower[2] = channel(hn::ShiftRight<16>(bytes));
    upper[0] = channel(hn::ShiftRight<24>(bytes));
    upper[1] = channel(hn::ShiftRight<32>(bytes));
    upper[2] = channel(hn::ShiftRight<40>(bytes));
}

// Blends four corners (the four from "first") in each channel.
HWY_INLINE void BlendGroup(const VD (&corner)[16][3], int first, VD a, VD b, VD (&out)[3]) {
    for (int c = 0; c < 3; ++c)
        out[c] = BlendChannel(corner[first][c], corner[first + 1][c], corner[first + 2][c], corner[first + 3][c], a, b);
}

// The cells of a segment of rays, as CLightField::Interpolate finds them:
// the scaled coordinates rounded to float, the cell of each, a hit when all
// four cells lie within the grid's limits, and the four lower-index weights.
// index[k] is the sample index of the cell's lower corner, or -1 on a miss.
struct Cells {
    std::int32_t index[kSegment];
    double weight[4][kSegment];  // ws, wt, wu, wv
};

// Coordinates of a segment of rays; lanes past the segment's end hold NaN.
struct Rays {
    double coord[4][kSegment];  // s, t, u, v: floats, held in doubles
};

// The rays of a segment of one row through random points of the aperture,
// from the row's t, the columns' s and two draws per pixel (distance, angle),
// the draws that follow the generator state drawState, which moves on past them.
HWY_INLINE void TraceApertureRays(const ApertureRay& ray, const ApertureTable& table, std::uint32_t& drawState,
                                  const float* s, float t, std::size_t n, Rays& rays) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t padded = (n + lanes - 1) / lanes * lanes;
    std::uint16_t draws[2 * kSegment];
    ApertureRandom::Draw(drawState, draws, 2 * n);

    // The draws and the table's values for them; the padding lanes get zeros.
    double first[kSegment], cosine[kSegment], sine[kSegment];
    float column[kSegment];
    for (std::size_t k = 0; k < padded; ++k) {
        const bool inside = k < n;
        const ApertureTable::Angle angle = inside ? table.angle[draws[2 * k + 1]] : ApertureTable::Angle{0.0, 0.0};
        first[k] = inside ? draws[2 * k] : 0.0;
        cosine[k] = angle.cos;
        sine[k] = angle.sin;
        column[k] = inside ? s[k] : 0.0f;
    }

    const VD half = hn::Set(d, 0.5);
    const VD toUniform = hn::Set(d, static_cast<double>(static_cast<float>(1.0 / 32767.0)));
    const VD radius = hn::Set(d, ray.radius);
    const VD gain = hn::Set(d, ray.gain);
    const VD sDivisor = hn::Set(d, ray.sDivisor);
    const VD tDivisor = hn::Set(d, ray.tDivisor);
    const VD u = hn::Set(d, ray.u);
    const VD v = hn::Set(d, ray.v);
    const VD tRow = hn::Set(d, static_cast<double>(t));
    for (std::size_t k = 0; k < padded; k += lanes) {
        // The point on the disc: the distance uniform r x (1/32767 as a float),
        // rounded to float, then sqrt(uniform) x radius.
        const VD uniform = RoundToFloat(hn::LoadU(d, first + k) * toUniform);
        const VD r = hn::Sqrt(uniform) * radius;
        const VD du = RoundToFloat(r * hn::LoadU(d, cosine + k));
        const VD dv = RoundToFloat(r * hn::LoadU(d, sine + k));

        // The image position shifted against the camera move, and the camera.
        const VD sColumn = hn::PromoteTo(d, hn::LoadU(DF(), column + k));
        hn::StoreU(RoundToFloat(sColumn - ((gain * du) / sDivisor) * half), d, rays.coord[0] + k);
        hn::StoreU(RoundToFloat(tRow - ((gain * dv) / tDivisor) * half), d, rays.coord[1] + k);
        hn::StoreU(RoundToFloat((du + u) + half), d, rays.coord[2] + k);
        hn::StoreU(RoundToFloat((dv + v) + half), d, rays.coord[3] + k);
    }
}

HWY_INLINE void FindCells(const LookupGrid& grid, const Rays& rays, std::size_t n, Cells& cells) {
    const D d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    const VD one = hn::Set(d, 1.0);
    for (std::size_t k = 0; k < n; k += lanes) {
        // Scale onto the index ranges; t and v run the other way.
        VD scaled[4];
        for (int axis = 0; axis < 4; ++axis) {
            VD x = hn::LoadU(d, rays.coord[axis] + k);
            if (axis == 1 || axis == 3) x = one - x;
            scaled[axis] = RoundToFloat(hn::Set(d, grid.scale[axis]) * x);
        }

        // Cell and hit: 0 <= floor(X) < limit holds exactly when 0 <= X < limit
        // for an integer limit, NaN failing both; the floor of a non-negative X
        // is then its truncation.
        auto hit = hn::FirstN(d, n - k);
        for (int axis = 0; axis < 4; ++axis)
            hit = hn::And(hit, hn::And(scaled[axis] >= hn::Zero(d), scaled[axis] < hn::Set(d, grid.limit[axis])));
        VD index = hn::Zero(d);
        for (int axis = 3; axis >= 0; --axis) {
            const VD cell = hn::PromoteTo(d, hn::DemoteTo(di, hn::IfThenElseZero(hit, scaled[axis])));
            // The index s + sCount x (t + tCount x (u + uCount x v)), exact in double.
            index = axis == 3 ? cell : cell + hn::Set(d, grid.count[axis]) * index;
            // Weight of the lower index: 1 - (X - floor(X)), rounded to float.
            hn::StoreU(RoundToFloat(one - (scaled[axis] - cell)), d, cells.weight[axis] + k);
        }
        const VD marked = hn::IfThenElse(hit, index, hn::Set(d, -1.0));
        hn::StoreU(hn::DemoteTo(di, marked), di, cells.index + k);
    }
}

// The colours of a segment's cells: the lower corner's sample, or with the
// grid's interpolation the blend of the 16 corners, image axes first within
// each camera and then the camera axes. With cameras == 1 only camera
// (uLo, vLo) is read: right when its weights wu and wv are exactly 1, since
// the camera blend then gives that camera's colour exactly. Misses are left
// alone.
struct Colours {
    std::int32_t channel[3][kSegment];
};

// How far ahead of the pixel being blended its corners are prefetched.
constexpr std::size_t kPrefetchDistance = 16;

HWY_INLINE void PrefetchCorners(const LookupGrid& grid, std::int32_t index, int cameras) {
    if (index < 0) return;
    const Rgb8* base = grid.samples + index;
    hwy::Prefetch(base);
    hwy::Prefetch(base + grid.step[1]);
    if (cameras == 1) return;
    for (const std::int32_t camera : {grid.step[3], grid.step[2], grid.step[2] + grid.step[3]}) {
        hwy::Prefetch(base + camera);
        hwy::Prefetch(base + camera + grid.step[1]);
    }
}

HWY_INLINE void LookUpColours(const LookupGrid& grid, const Cells& cells, std::size_t n, int cameras,
                              Colours& colours) {
    const D d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    if (!grid.interpolate) {
        const VI lastCell = hn::Set(di, grid.sampleCount - 1);
        for (std::size_t k = 0; k < n; k += lanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                const std::size_t ahead = k + lane + kPrefetchDistance;
                if (ahead < n && cells.index[ahead] >= 0) hwy::Prefetch(grid.samples + cells.index[ahead]);
            }
            const VI index = hn::LoadU(di, cells.index + k);
            const auto hit = hn::And(hn::FirstN(di, n - k), index > hn::Set(di, -1));
            if (hn::AllFalse(di, hit)) continue;
            const VI cell = hn::IfThenElseZero(hit, index);
            VI channel[3];
            SampleChannels(grid.samples, cell + cell + cell, hn::AllFalse(di, hn::And(hit, index == lastCell)),
                           channel);
            for (int c = 0; c < 3; ++c) hn::BlendedStore(channel[c], hit, di, colours.channel[c] + k);
        }
        return;
    }

    // Corner offsets in fetch order: cameras (0,0), (0,1), (1,0), (1,1); within
    // a camera (lower, lower), (lower, upper t), (upper s, lower), (upper, upper).
    const std::int32_t s1 = grid.step[0], t1 = grid.step[1];
    const std::int32_t image[4] = {0, t1, s1, s1 + t1};
    const std::int32_t camera[4] = {0, grid.step[3], grid.step[2], grid.step[2] + grid.step[3]};
    // The one cell whose last corner is the light field's last sample, which
    // cannot be read as part of eight bytes.
    const VI lastCell = hn::Set(di, grid.sampleCount - 1 - (camera[cameras - 1] + image[3]));
    for (std::size_t k = 0; k < n; k += lanes) {
        // The cells kPrefetchDistance ahead, whose corners are prefetched a
        // camera row at a time between this group's loads: spread over the
        // group's work, the requests keep the memory busy without stalling
        // the work behind a burst of them.
        std::int32_t ahead[kMaxLanes];
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const std::size_t p = k + lane + kPrefetchDistance;
            ahead[lane] = p < n ? cells.index[p] : -1;
        }
        const VI index = hn::LoadU(di, cells.index + k);
        const auto hit = hn::And(hn::FirstN(di, n - k), index > hn::Set(di, -1));
        if (hn::AllFalse(di, hit)) {
            for (std::size_t lane = 0; lane < lanes; ++lane) PrefetchCorners(grid, ahead[lane], cameras);
            continue;
        }

        // Gather the corners; the lanes that miss read the first cell's,
        // whose blends are thrown away.
        const VI lower = hn::IfThenElseZero(hit, index);
        const VI lowerByte = lower + lower + lower;
        const bool wholeReads = hn::AllFalse(di, hn::And(hit, index == lastCell));
        // A lane with nothing ahead to fetch prefetches the first cell's
        // corners instead, without a test: since a cell of this group hits,
        // the first cell's corners lie within the samples too.
        hn::StoreU(hn::Max(hn::LoadU(di, ahead), hn::Zero(di)), di, ahead);
        // Each camera's corners as two pairs along s: image rows t and t + 1.
        VD corner[16][3];
        for (int g = 0; g < cameras; ++g)
            for (int i = 0; i < 2; ++i) {
                const Rgb8* aheadCorner = grid.samples + camera[g] + image[i];
                for (std::size_t lane = 0; lane < lanes; ++lane) hwy::Prefetch(aheadCorner + ahead[lane]);
                const VI at = lowerByte + hn::Set(di, 3 * (camera[g] + image[i]));
                SamplePairChannels(grid.samples, at, wholeReads, corner[4 * g + i], corner[4 * g + i + 2]);
            }

        // Blend the image axes within each camera, then the camera axes.
        const VD ws = hn::LoadU(d, cells.weight[0] + k);
        const VD wt = hn::LoadU(d, cells.weight[1] + k);
        VD result[3];
        if (cameras == 1) {
            BlendGroup(corner, 0, ws, wt, result);
        } else {
            VD group[4][3];
            for (int g = 0; g < 4; ++g) BlendGroup(corner, 4 * g, ws, wt, group[g]);
            const VD wu = hn::LoadU(d, cells.weight[2] + k);
            const VD wv = hn::LoadU(d, cells.weight[3] + k);
            for (int c = 0; c < 3; ++c)
                result[c] = BlendChannel(group[0][c], group[1][c], group[2][c], group[3][c], wu, wv);
        }
        std::int32_t out[3][kMaxLanes];
        for (int c = 0; c < 3; ++c) hn::StoreU(hn::DemoteTo(di, result[c]), di, out[c]);
        for (std::size_t lane = 0; lane < lanes && k + lane < n; ++lane)
            if (cells.index[k + lane] >= 0)
                for (int c = 0; c < 3; ++c) colours.channel[c][k + lane] = out[c][lane];
    }
}

// Adds a segment's hits into its n pixels' sums (3 per pixel) and counts,
// unless a channel sum would pass the int32 limit, and writes their frame
// colours: sum / count where the count is above 0, else the grey 127.
// The quotient is taken in double and truncated; for 0 <= sum < 2^31 and
// 0 < count < 2^31 that is exactly the integer quotient q: the rounded
// quotient is never below q (q is a double), and its rounding error, below
// 2^-22 / count, is less than its distance to q + 1, which is at least
// 1 / count.
HWY_INLINE void AccumulateAndAverage(const Cells& cells, const Colours& colours, std::size_t n, std::int32_t* sums,
                                     std::int32_t* counts, Rgb8* frame) {
    const D d;
    const DI di;
    const hn::Rebind<std::uint8_t, D> du8;
    const std::size_t lanes = hn::Lanes(d);
    const VI most = hn::Set(di, std::numeric_limits<std::int32_t>::max());
    auto* frameBytes = reinterpret_cast<std::uint8_t*>(frame);
    std::size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        const auto hit = hn::LoadU(di, cells.index + k) > hn::Set(di, -1);
        VI sum[3];
        hn::LoadInterleaved3(di, sums + 3 * k, sum[0], sum[1], sum[2]);
        VI colour[3];
        auto fits = hit;
        for (int c = 0; c < 3; ++c) {
            colour[c] = hn::IfThenElseZero(hit, hn::LoadU(di, colours.channel[c] + k));
            fits = hn::AndNot(sum[c] > most - colour[c], fits);
        }
        const VI count = hn::LoadU(di, counts + k) + hn::IfThenElseZero(fits, hn::Set(di, 1));
        hn::StoreU(count, di, counts + k);
        for (int c = 0; c < 3; ++c) sum[c] = sum[c] + hn::IfThenElseZero(fits, colour[c]);
        hn::StoreInterleaved3(sum[0], sum[1], sum[2], di, sums + 3 * k);

        const VD divisor = hn::PromoteTo(d, count);
        const auto sampled = divisor > hn::Zero(d);
        const VD safeDivisor = hn::IfThenElse(sampled, divisor, hn::Set(d, 1.0));
        hn::Vec<decltype(du8)> byte[3];
        for (int c = 0; c < 3; ++c) {
            const VD quotient = hn::PromoteTo(d, sum[c]) / safeDivisor;
            const VD value = hn::IfThenElse(sampled, quotient, hn::Set(d, 127.0));
            byte[c] = hn::DemoteTo(du8, hn::DemoteTo(di, value));
        }
        hn::StoreInterleaved3(byte[0], byte[1], byte[2], du8, frameBytes + 3 * k);
    }
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    for (; k < n; ++k) {
        std::int32_t* sum = sums + 3 * k;
        if (cells.index[k] >= 0) {
            const std::int32_t r = colours.channel[0][k], g = colours.channel[1][k], b = colours.channel[2][k];
            if (sum[0] <= kMost - r && sum[1] <= kMost - g && sum[2] <= kMost - b) {
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                ++counts[k];
            }
        }
        for (int c = 0; c < 3; ++c)
            frameBytes[3 * k + c] = static_cast<std::uint8_t>(counts[k] > 0 ? sum[c] / counts[k] : 127);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_simd
HWY_AFTER_NAMESPACE();

#endif
