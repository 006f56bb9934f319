// Array versions of the fast pass's kernels, compiled for every SIMD target.

#include "render/core/FastLookup.h"

#include <algorithm>
#include <limits>

#include "lightfield/LightField.h"
#include "render/core/LookupGrid.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/core/FastLookup.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/targets.h>

#include "render/core/SimdKernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace mirelo_simd {
namespace HWY_NAMESPACE {

void LookUpMany(const CLightField& lightField, const float* s, const float* t, const float* u, const float* v,
                std::size_t n, int interpolation, Rgb8* out, bool* hit) {
    const LookupGrid grid = MakeLookupGrid(lightField, interpolation != 0);
    const float* coords[4] = {s, t, u, v};
    Rays rays;
    Cells cells;
    Colours colours;
    for (std::size_t first = 0; first < n; first += kSegment) {
        const std::size_t count = std::min(kSegment, n - first);
        for (int axis = 0; axis < 4; ++axis)
            for (std::size_t k = 0; k < kSegment; ++k)
                rays.coord[axis][k] = k < count ? coords[axis][first + k] : std::numeric_limits<double>::quiet_NaN();
        FindCells(grid, rays, count, cells);
        LookUpColours(grid, cells, count, 4, colours);
        for (std::size_t k = 0; k < count; ++k) {
            hit[first + k] = cells.index[k] >= 0;
            if (hit[first + k])
                out[first + k] = Rgb8{std::uint8_t(colours.channel[0][k]), std::uint8_t(colours.channel[1][k]),
                                      std::uint8_t(colours.channel[2][k])};
        }
    }
}

void AddFixedCameraRow(const LookupGrid& grid, const FixedCameraRow& row, std::size_t n, std::int32_t* sums,
                       std::int32_t* counts) {
    const int cameras = row.wu == 1.0 && row.wv == 1.0 ? 1 : 4;
    Cells cells;
    Colours colours;
    for (std::size_t first = 0; first < n; first += kSegment) {
        const std::size_t count = std::min(kSegment, n - first);
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t column = row.columnIndex[first + k];
            cells.index[k] = column >= 0 && row.rowIndex >= 0 ? column + row.rowIndex : -1;
            cells.weight[0][k] = row.columnWeight[first + k];
            cells.weight[1][k] = row.rowWeight;
            cells.weight[2][k] = row.wu;
            cells.weight[3][k] = row.wv;
        }
        LookUpColours(grid, cells, count, cameras, colours);
        for (std::size_t k = 0; k < count; ++k) {
            if (cells.index[k] < 0) continue;
            const std::size_t p = first + k;
            for (int c = 0; c < 3; ++c) sums[3 * p + c] += colours.channel[c][k];
            ++counts[p];
        }
    }
}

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
        AccumulateAndAverage(cells, colours, count, sums + 3 * first, counts + first, frame + first);
    }
}

const char* FastKernelTarget() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace mirelo_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mirelo_simd {
HWY_EXPORT(LookUpMany);
HWY_EXPORT(BlendMany);
HWY_EXPORT(AddFixedCameraRow);
HWY_EXPORT(AccumulateMany);
HWY_EXPORT(FastKernelTarget);
}  // namespace mirelo_simd

void LookUpMany(const CLightField& lightField, const float* s, const float* t, const float* u, const float* v,
                std::size_t n, int interpolation, Rgb8* out, bool* hit) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(LookUpMany)(lightField, s, t, u, v, n, interpolation, out, hit);
}

void AddFixedCameraRow(const LookupGrid& grid, const FixedCameraRow& row, std::size_t n, std::int32_t* sums,
                       std::int32_t* counts) {
    using namespace mirelo_simd;
    HWY_DYNAMIC_DISPATCH(AddFixedCameraRow)(grid, row, n, sums, counts);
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
