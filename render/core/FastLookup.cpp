// Array versions of the fast pass's kernels, compiled for every SIMD target.

#include "render/core/FastLookup.h"

#include <algorithm>
#include <limits>

#include "lightfield/LightField.h"
#include "render/core/LookupGrid.h"

#undef HWY_TARGET_INCLUDE
// Highway's foreach_target includes this file again once per SIMD target it builds, so the code
// between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled once for each target, each copy
// in its own HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "render/core/FastLookup.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/targets.h>

#include "render/core/SimdKernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace mirelo_simd {
namespace HWY_NAMESPACE {

// Looks up n rays, given as one array per coordinate, kSegment rays at a time through the same
// FindCells and LookUpColours that a pass uses, so each colour is the one a pass would get.
void LookUpMany(const CLightField& lightField, const float* s, const float* t, const float* u, const float* v,
                std::size_t n, int interpolation, Rgb8* out, bool* hit) {
    const LookupGrid grid = MakeLookupGrid(lightField, interpolation != 0);
    const float* coords[4] = {s, t, u, v};
    Rays rays;
    Cells cells;
    Colours colours;
    for (std::size_t first = 0; first < n; first += kSegment) {
        const std::size_t count = std::min(kSegment, n - first);
        // Lanes past count get NaN coordinates rather than the previous segment's rays; only the
        // first count results are read back.
        for (int axis = 0; axis < 4; ++axis)
            for (std::size_t k = 0; k < kSegment; ++k)
                rays.coord[axis][k] = k < count ? coords[axis][first + k] : std::numeric_limits<double>::quiet_NaN();
        FindCells(grid, rays, count, cells);
        LookUpColours(grid, cells, count, 4, colours);
        for (std::size_t k = 0; k < count; ++k) {
            // A negative cell index is a miss, and out is left as it was for a missed ray, so a
            // caller must read hit before out.
            hit[first + k] = cells.index[k] >= 0;
            if (hit[first + k])
                out[first + k] = Rgb8{std::uint8_t(colours.channel[0][k]), std::uint8_t(colours.channel[1][k]),
                                      std::uint8_t(colours.channel[2][k])};
        }
    }
}

// Adds one row's colours, as doubles, to its sums and counts where the
// lanes hit; count is the lanes within the row.
HWY_INLINE void AddRowColours(const VD (&colour)[3], hn::Mask<DI> hit, std::size_t count, std::size_t n,
                              std::int32_t* sums, std::int32_t* counts) {
    const DI di;
    const std::size_t lanes = hn::Lanes(di);
    VI add[4];
    for (int c = 0; c < 3; ++c) add[c] = hn::IfThenElseZero(hit, hn::DemoteTo(di, colour[c]));
    // Each hitting lane adds 1 to its pixel's count, so the count is the number of lookups that
    // hit.
    add[3] = hn::IfThenElseZero(hit, hn::Set(di, 1));
    // A row's sums hold n reds, then n greens, then n blues; its counts are a separate run of n.
    std::int32_t* target[4] = {sums, sums + n, sums + 2 * n, counts};
    for (int c = 0; c < 4; ++c) {
        // A full vector is loaded, added and stored in place; a partial one goes through a stack
        // copy so that nothing past the row's count lanes is read or written.
        if (count == lanes) {
            hn::StoreU(hn::LoadU(di, target[c]) + add[c], di, target[c]);
        } else {
            std::int32_t value[kMaxLanes];
            hn::StoreU(add[c], di, value);
            for (std::size_t lane = 0; lane < count; ++lane) target[c][lane] += value[lane];
        }
    }
}

// LookUpColours' arithmetic for rows that share their corners: each group of
// lanes reads its corners once and blends them with every row's weight. The
// terms of the image blend that do not depend on the row's weight are formed
// once too, each exactly as BlendChannel forms it, so every row's colours
// are those of its own lookups.
void AddFixedCameraRows(const LookupGrid& grid, const FixedCameraRows& rows, std::size_t n, std::int32_t* sums,
                        std::int32_t* counts) {
    const D d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    // With both camera weights 1 the camera blend returns camera 0's colour alone, so only that
    // camera's corners are read: one camera instead of four.
    const int cameras = rows.wu == 1.0 && rows.wv == 1.0 ? 1 : 4;
    const std::int32_t s1 = grid.step[0], t1 = grid.step[1];
    // A cell's corner offsets in samples: (s, t), (s, t + 1), (s + 1, t), (s + 1, t + 1), and
    // likewise for the cameras along u and v.
    const std::int32_t image[4] = {0, t1, s1, s1 + t1};
    const std::int32_t camera[4] = {0, grid.step[3], grid.step[2], grid.step[2] + grid.step[3]};
    // The one cell whose last corner is the light field's last sample, which
    // cannot be read as part of eight bytes (or four, without interpolation).
    const std::int32_t lastCorner = grid.interpolate ? camera[cameras - 1] + image[3] : 0;
    // lastCell is the one lower index whose farthest corner is the last sample; without
    // interpolation lastCorner is 0, so it is the last sample itself.
    const VI lastCell = hn::Set(di, grid.sampleCount - 1 - lastCorner);
    const VD one = hn::Set(d, 1.0);
    const VD wu = hn::Set(d, rows.wu);
    const VD wv = hn::Set(d, rows.wv);
    for (std::size_t k = 0; k < n; k += lanes) {
        const std::size_t count = std::min(lanes, n - k);
        const std::int32_t* column = rows.columnIndex + k;
        const double* weight = rows.columnWeight + k;
        std::int32_t columnTail[kMaxLanes];
        double weightTail[kMaxLanes];
        // In the row's last, partial group the lanes past count get column -1, a miss, and weight
        // 0.
        if (count < lanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                columnTail[lane] = lane < count ? column[lane] : -1;
                weightTail[lane] = lane < count ? weight[lane] : 0.0;
            }
            column = columnTail;
            weight = weightTail;
        }
        const VI columns = hn::LoadU(di, column);
        // Column -1 marks a miss; a group whose lanes all miss adds nothing to any row.
        const auto hit = columns > hn::Set(di, -1);
        if (hn::AllFalse(di, hit)) continue;
        // The lanes that miss read the first cell's corners, whose blends
        // are thrown away.
        const VI lower = hn::IfThenElseZero(hit, columns + hn::Set(di, rows.rowIndex));
        // Samples are three bytes, so the byte offset is three times the sample index.
        const VI lowerByte = lower + lower + lower;
        // When a hitting lane sits at lastCell its reads must not run past the light field's end;
        // wholeReads tells the sample readers whether they can read whole words.
        const bool wholeReads = hn::AllFalse(di, hn::And(hit, lower == lastCell));

        // Without interpolation a lookup is the lower sample itself, which every row of the run
        // shares, so the same colour is added to each row.
        if (!grid.interpolate) {
            VI channel[3];
            SampleChannels(grid.samples, lowerByte, wholeReads, channel);
            VD colour[3];
            for (int c = 0; c < 3; ++c) colour[c] = hn::PromoteTo(d, channel[c]);
            for (std::size_t r = 0; r < rows.rows; ++r)
                AddRowColours(colour, hit, count, n, sums + 3 * n * r + k, counts + n * r + k);
            continue;
        }

        // Each camera's corners as two pairs along s: image rows t and t + 1.
        VD corner[16][3];
        // For camera g, corner[4g] and corner[4g + 2] are (s, t) and (s + 1, t); corner[4g + 1]
        // and corner[4g + 3] are (s, t + 1) and (s + 1, t + 1).
        for (int g = 0; g < cameras; ++g)
            for (int i = 0; i < 2; ++i) {
                const VI at = lowerByte + hn::Set(di, 3 * (camera[g] + image[i]));
                SamplePairChannels(grid.samples, at, wholeReads, corner[4 * g + i], corner[4 * g + i + 2]);
            }
        // The terms that use only ws are formed once per group rather than once per row.
        const VD ws = hn::LoadU(d, weight);
        const VD notS = one - ws;
        VD lowerTerm[4][3], upperTerm[4][3];  // p0 x a and p2 x (1 - a) of BlendChannel
        for (int g = 0; g < cameras; ++g)
            for (int c = 0; c < 3; ++c) {
                lowerTerm[g][c] = corner[4 * g][c] * ws;
                upperTerm[g][c] = corner[4 * g + 2][c] * notS;
            }
        // The rows of a run share their corners and columns and differ only in their row weight.
        for (std::size_t r = 0; r < rows.rows; ++r) {
            const VD wt = hn::Set(d, rows.rowWeights[r]);
            const VD notT = one - wt;
            const VD notBoth = notT * notS;
            VD group[4][3];
            for (int g = 0; g < cameras; ++g)
                for (int c = 0; c < 3; ++c) {
                    // The products and additions follow BlendChannel's order, since double
                    // arithmetic regrouped can round differently and so truncate to another level.
                    VD x = (corner[4 * g + 1][c] * notT) * ws + upperTerm[g][c] * wt;
                    x = x + lowerTerm[g][c] * wt;
                    x = x + corner[4 * g + 3][c] * notBoth;
                    // Each camera's image blend is truncated before the cameras are blended, as a
                    // single lookup truncates it.
                    group[g][c] = TruncateChannel(x);
                }
            VD result[3];
            for (int c = 0; c < 3; ++c)
                result[c] = cameras == 1 ? group[0][c]
                                         : BlendChannel(group[0][c], group[1][c], group[2][c], group[3][c], wu, wv);
            AddRowColours(result, hit, count, n, sums + 3 * n * r + k, counts + n * r + k);
        }
    }
}

// Blends n sets of four corners with weights a and b, one vector of lanes at a time; lanes past n
// blend zero corners with zero weights and are never written out.
void BlendMany(const Rgb8 (*corners)[4], const float* a, const float* b, std::size_t n, Rgb8* out) {
    const D d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    std::int32_t value[4][3][kMaxLanes];
    double wa[kMaxLanes], wb[kMaxLanes];
    for (std::size_t k = 0; k < n; k += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const bool inside = k + lane < n;
            wa[lane] = inside ? a[k + lane] : 0.0;
            wb[lane] = inside ? b[k + lane] : 0.0;
            for (int i = 0; i < 4; ++i) {
                const Rgb8 c = inside ? corners[k + lane][i] : Rgb8{0, 0, 0};
                value[i][0][lane] = c.r;
                value[i][1][lane] = c.g;
                value[i][2][lane] = c.b;
            }
        }
        // BlendGroup reads group 0's four corners from this array; only those four are filled.
        VD corner[16][3];
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) corner[i][c] = hn::PromoteTo(d, hn::LoadU(di, value[i][c]));
        VD result[3];
        BlendGroup(corner, 0, hn::LoadU(d, wa), hn::LoadU(d, wb), result);
        std::int32_t channel[3][kMaxLanes];
        for (int c = 0; c < 3; ++c) hn::StoreU(hn::DemoteTo(di, result[c]), di, channel[c]);
        for (std::size_t lane = 0; lane < lanes && k + lane < n; ++lane)
            out[k + lane] =
                Rgb8{std::uint8_t(channel[0][lane]), std::uint8_t(channel[1][lane]), std::uint8_t(channel[2][lane])};
    }
}

// Turns hit flags and byte colours into cells and colours, with cell 0 for a hit and -1 for a
// miss, so that AccumulateAndAverage adds them to the sums and counts and writes the averages to
// frame, kSegment pixels at a time.
void AccumulateMany(const bool* hit, const Rgb8* colour, std::size_t n, std::int32_t* sums, std::int32_t* counts,
                    Rgb8* frame) {
    Cells cells;
    Colours colours;
    for (std::size_t first = 0; first < n; first += kSegment) {
        const std::size_t count = std::min(kSegment, n - first);
        for (std::size_t k = 0; k < count; ++k) {
            cells.index[k] = hit[first + k] ? 0 : -1;
            colours.channel[0][k] = colour[first + k].r;
            colours.channel[1][k] = colour[first + k].g;
            colours.channel[2][k] = colour[first + k].b;
        }
        // Each pixel has three sums, so the sums advance three per pixel.
        AccumulateAndAverage(cells, colours, count, sums + 3 * first, counts + first, frame + first);
    }
}

// The name of the SIMD target whose copy of these kernels runs.
const char* FastKernelTarget() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mirelo_simd {
// Compiled once: each export builds the table of the per-target copies of one function.
HWY_EXPORT(LookUpMany);
HWY_EXPORT(BlendMany);
HWY_EXPORT(AddFixedCameraRows);
HWY_EXPORT(AccumulateMany);
HWY_EXPORT(FastKernelTarget);
}  // namespace mirelo_simd

// Each plain entry point calls the copy for the best target the running CPU supports.
void LookUpMany(const CLightField& lightField, const float* s, const float* t, const float* u, const float* v,
                std::size_t n, int interpolation, Rgb8* out, bool* hit) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(LookUpMany)(lightField, s, t, u, v, n, interpolation, out, hit);
}

void AddFixedCameraRows(const LookupGrid& grid, const FixedCameraRows& rows, std::size_t n, std::int32_t* sums,
                        std::int32_t* counts) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(AddFixedCameraRows)(grid, rows, n, sums, counts);
}

void BlendMany(const Rgb8 (*corners)[4], const float* a, const float* b, std::size_t n, Rgb8* out) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(BlendMany)(corners, a, b, n, out);
}

void AccumulateMany(const bool* hit, const Rgb8* colour, std::size_t n, std::int32_t* sums, std::int32_t* counts,
                    Rgb8* frame) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(AccumulateMany)(hit, colour, n, sums, counts, frame);
}

const char* FastKernelTarget() {
    using namespace mirelo_simd;
    return HWY_DYNAMIC_DISPATCH(FastKernelTarget)();
}
#endif
