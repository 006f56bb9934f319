/*
 * Builds the matching cost of the reference view at one trial disparity. Each other view is read
 * shifted by the disparity times its camera offset, compared with the reference by absolute grey
 * difference, and the differences are averaged over each set of views: all views, plus any
 * non-empty half grid. CostSliceMaker builds the set lists and a view-to-set map once, so
 * MakeSetMeans can add each view's difference row to every set that holds it in one pass.
 * MakeSetMeans must run before SetMean or SetPenalty are read; each call overwrites the planes.
 * Make, or a caller using the means, then keeps each pixel's lowest mean plus its penalty, and
 * ReferenceCostSlice states the same cost pixel by pixel.
 */
#include "analysis/CostVolume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The four half grids, as tests on a camera's offset.
constexpr int kHalfGrids = 4;
// A camera with dx exactly 0 passes both set 0 and set 1, and one with dy exactly 0 passes both
// set 2 and set 3. So a camera straight above the reference, with dx = 0 and dy = 1, sits in left,
// right and above. Any set number past 2 is treated as below.
bool InHalfGrid(int set, const GreyView& v) {
    switch (set) {
    case 0: return v.dx <= 0.0;   // left, and the reference's column
    case 1: return v.dx >= 0.0;   // right
    case 2: return v.dy >= 0.0;   // above, and the reference's row
    default: return v.dy <= 0.0;  // below
    }
}

// Where view shows the point of the reference's (0, 0) at disparity d, in
// pixels of the view (not of its padding).
void Shift(const DisparityViews& views, const GreyView& v, double d, double& sx, double& sy) {
    // The x shift runs against the camera offset and the y shift with it, scaled by rowRatio. With
    // d = 0.5 and dx = 2, sx = -1: the view shows the point one pixel left.
    sx = -d * v.dx;
    sy = d * views.rowRatio * v.dy;
}

// The sets of views a mode averages over: indices into views.others.
std::vector<std::vector<std::size_t>> CostSets(const DisparityViews& views, CostViews mode) {
    // Set 0 always holds every view, even in HalfGrids mode; SetPenalty and ReferenceCostSlice
    // give only that first set no penalty.
    std::vector<std::vector<std::size_t>> sets(1);
    for (std::size_t i = 0; i < views.others.size(); ++i) sets.back().push_back(i);
    if (mode == CostViews::AllViews) return sets;
    for (int s = 0; s < kHalfGrids; ++s) {
        std::vector<std::size_t> set;
        for (std::size_t i = 0; i < views.others.size(); ++i)
            if (InHalfGrid(s, views.others[i])) set.push_back(i);
        // Empty halves are dropped, so every set after the first holds at least one view and its
        // mean never divides by zero.
        if (!set.empty()) sets.push_back(std::move(set));
    }
    return sets;
}

// The Catmull-Rom weights of the four pixels around a read at fraction t
// past the second of them.
std::array<float, 4> CubicWeights(float t) {
    const float t2 = t * t, t3 = t2 * t;
    // The four weights sum to 1. At t = 0 they are {0, 1, 0, 0}, a plain read of the second pixel;
    // at t = 0.5 they are {-0.0625, 0.5625, 0.5625, -0.0625}.
    return {0.5f * (-t3 + 2 * t2 - t), 0.5f * (3 * t3 - 5 * t2 + 2), 0.5f * (-3 * t3 + 4 * t2 + t), 0.5f * (t3 - t2)};
}

}  // namespace

CostSliceMaker::CostSliceMaker(const DisparityViews& views, CostViews mode, CostInterpolation interpolation)
    : m_views(views), m_interpolation(interpolation), m_sets(CostSets(views, mode)), m_setsOfView(views.others.size()) {
    // Inverts m_sets, so a view's difference row is added once to each set that lists it.
    for (std::size_t s = 0; s < m_sets.size(); ++s)
        for (std::size_t i : m_sets[s]) m_setsOfView[i].push_back(int(s));
    m_sums.resize(m_sets.size() * std::size_t(views.width) * std::size_t(views.height));
    m_row.resize(std::size_t(views.width));
    if (interpolation == CostInterpolation::Cubic)
        m_across.resize(std::size_t(views.width) * std::size_t(views.height + 3));
}

void CostSliceMaker::Make(std::size_t k, float* slice) {
    MakeSetMeans(k);
    const std::size_t area = std::size_t(m_views.width) * std::size_t(m_views.height);
    // Starts at float max so the first set's mean plus penalty always replaces it.
    std::fill(slice, slice + area, std::numeric_limits<float>::max());
    for (std::size_t s = 0; s < m_sets.size(); ++s) {
        const float* mean = SetMean(s);
        const float penalty = SetPenalty(s);
        for (std::size_t p = 0; p < area; ++p) slice[p] = std::min(slice[p], mean[p] + penalty);
    }
}

void CostSliceMaker::MakeSetMeans(std::size_t k) {
    const DisparityViews& vs = m_views;
    const std::int32_t w = vs.width, h = vs.height, pw = vs.PaddedWidth();
    const std::size_t area = std::size_t(w) * std::size_t(h);
    std::fill(m_sums.begin(), m_sums.end(), 0.0f);
    const double d = vs.candidates[k];
    for (std::size_t i = 0; i < vs.others.size(); ++i) {
        const GreyView& view = vs.others[i];
        // One shift for the whole view: the same weights everywhere.
        double sx, sy;
        Shift(vs, view, d, sx, sy);
        // floor keeps fx and fy in [0, 1) for negative shifts too: sx = -1.25 gives ix = -2 and fx
        // = 0.75.
        const auto ix = std::int32_t(std::floor(sx)), iy = std::int32_t(std::floor(sy));
        const auto fx = float(sx - ix), fy = float(sy - iy);
        // Reads reach from view row iy - 1 to iy + h + 1 and column ix - 1 to ix + w + 1 for
        // cubic, and one row and column past the view for bilinear. The margin around each view
        // must cover that far, since nothing here clamps.
        const float* origin = &view.pixels[std::size_t(vs.margin + iy) * std::size_t(pw) + std::size_t(vs.margin + ix)];
        float* diff = m_row.data();
        const std::array<float, 4> cx = CubicWeights(fx), cy = CubicWeights(fy);
        if (m_interpolation == CostInterpolation::Cubic) {
            // Across first, for rows -1 to h + 1 about the shift, then down.
            for (std::int32_t y = -1; y <= h + 1; ++y) {
                // One column left of the shift, so a[x] to a[x + 3] are the columns x - 1 to x + 2
                // that the weights cx[0] to cx[3] expect.
                const float* a = origin + std::ptrdiff_t(y) * pw - 1;
                // Row y + 1, so m_across row 0 holds view row -1.
                float* out = &m_across[std::size_t(y + 1) * std::size_t(w)];
                for (std::int32_t x = 0; x < w; ++x)
                    out[x] = cx[0] * a[x] + cx[1] * a[x + 1] + cx[2] * a[x + 2] + cx[3] * a[x + 3];
            }
        }
        for (std::int32_t y = 0; y < h; ++y) {
            const float* ref = &vs.reference[std::size_t(y) * std::size_t(w)];
            if (m_interpolation == CostInterpolation::Cubic) {
                // m_across row y is view row y - 1, so r0 to r3 are rows y - 1 to y + 2, in the
                // order of cy.
                const float* r0 = &m_across[std::size_t(y) * std::size_t(w)];
                const float *r1 = r0 + w, *r2 = r1 + w, *r3 = r2 + w;
                for (std::int32_t x = 0; x < w; ++x)
                    diff[x] = std::abs(cy[0] * r0[x] + cy[1] * r1[x] + cy[2] * r2[x] + cy[3] * r3[x] - ref[x]);
            } else {
                // The same fractions serve every pixel of the view, so the four bilinear weights
                // are computed once per row.
                const float w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy), w10 = (1 - fx) * fy, w11 = fx * fy;
                const float* a = origin + std::ptrdiff_t(y) * pw;
                const float* b = a + pw;
                for (std::int32_t x = 0; x < w; ++x)
                    diff[x] = std::abs(w00 * a[x] + w01 * a[x + 1] + w10 * b[x] + w11 * b[x + 1] - ref[x]);
            }
            // A view in several sets, such as one with dx = 0, adds its differences to each of
            // them.
            for (int s : m_setsOfView[i]) {
                float* sum = &m_sums[std::size_t(s) * area + std::size_t(y) * std::size_t(w)];
                for (std::int32_t x = 0; x < w; ++x) sum[x] += diff[x];
            }
        }
    }
    for (std::size_t s = 0; s < m_sets.size(); ++s) {
        // Turns each set's sum into a mean over that set's own view count.
        const float scale = 1.0f / float(m_sets[s].size());
        float* sum = &m_sums[s * area];
        for (std::size_t p = 0; p < area; ++p) sum[p] *= scale;
    }
}

// Recomputes the shift for every pixel and clamps each read to the view's own pixels, so it never
// touches the padding. Where the fast version's reads stay inside the view, both give the same
// sums, up to the order of float arithmetic.
void ReferenceCostSlice(const DisparityViews& vs, CostViews mode, std::size_t k, float* slice,
                        CostInterpolation interpolation) {
    const std::vector<std::vector<std::size_t>> sets = CostSets(vs, mode);
    const std::int32_t w = vs.width, h = vs.height, pw = vs.PaddedWidth();
    // The grey value of view at column x and row y, clamped into the view.
    auto at = [&](const GreyView& view, std::int32_t x, std::int32_t y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return double(view.pixels[std::size_t(y + vs.margin) * std::size_t(pw) + std::size_t(x + vs.margin)]);
    };
    const double d = vs.candidates[k];
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const double ref = vs.reference[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            double best = std::numeric_limits<double>::max();
            for (const std::vector<std::size_t>& set : sets) {
                double sum = 0.0;
                for (std::size_t i : set) {
                    const GreyView& view = vs.others[i];
                    double sx, sy;
                    Shift(vs, view, d, sx, sy);
                    const double px = x + sx, py = y + sy;
                    const auto x0 = std::int32_t(std::floor(px)), y0 = std::int32_t(std::floor(py));
                    const double fx = px - x0, fy = py - y0;
                    double value = 0.0;
                    if (interpolation == CostInterpolation::Cubic) {
                        const std::array<float, 4> wx = CubicWeights(float(fx)), wy = CubicWeights(float(fy));
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < 4; ++i)
                                value += double(wy[j]) * wx[i] * at(view, x0 + i - 1, y0 + j - 1);
                    } else {
                        value = (1 - fx) * (1 - fy) * at(view, x0, y0) + fx * (1 - fy) * at(view, x0 + 1, y0) +
                                (1 - fx) * fy * at(view, x0, y0 + 1) + fx * fy * at(view, x0 + 1, y0 + 1);
                    }
                    sum += std::abs(value - ref);
                }
                // The first set is found by address, and it is the only one without a penalty, as
                // in SetPenalty.
                const double penalty = &set == &sets.front() ? 0.0 : double(kHalfGridPenalty);
                // Each set's sum is divided by its own size before the penalty is added and the
                // lowest kept.
                best = std::min(best, sum / double(set.size()) + penalty);
            }
            slice[std::size_t(y) * std::size_t(w) + std::size_t(x)] = float(best);
        }
}
