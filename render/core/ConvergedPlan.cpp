#include "render/core/ConvergedPlan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <tuple>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/PassWorkers.h"

namespace {

// Cells of the integration grid across the disc's diameter: the disc's area
// and every camera's share of it come out within a few parts in a million.
constexpr std::int64_t kDiscCells = 2048;

// The camera cells of one axis of the grid: for grid cell q, the lower
// camera of its cell (-1 when the lookup misses there) and that camera's
// weight; with interpolation the next camera has the rest.
struct AxisCameras {
    std::vector<std::int32_t> lower;
    std::vector<double> weight;
    // Per camera, the grid cells that give it weight (contiguous and in order)
    // and that weight.
    std::vector<std::vector<std::int32_t>> cells;
    std::vector<std::vector<double>> cellWeight;
};

// Camera coordinate of grid cell q: first + q x step, on an axis of count
// cameras.
AxisCameras CamerasAlong(double first, double step, std::int32_t count, bool interpolate) {
    AxisCameras axis;
    axis.lower.assign(kDiscCells, -1);
    axis.weight.assign(kDiscCells, 0.0);
    axis.cells.resize(std::size_t(std::max(count, 0)));
    axis.cellWeight.resize(axis.cells.size());
    const double limit = interpolate ? count - 1.0 : double(count);
    for (std::int32_t q = 0; q < kDiscCells; ++q) {
        const double x = first + q * step;
        if (!(x >= 0.0 && x < limit)) continue;
        const auto lower = static_cast<std::int32_t>(x);
        const double weight = interpolate ? 1.0 - (x - lower) : 1.0;
        axis.lower[q] = lower;
        axis.weight[q] = weight;
        axis.cells[lower].push_back(q);
        axis.cellWeight[lower].push_back(weight);
        if (interpolate) {
            axis.cells[lower + 1].push_back(q);
            axis.cellWeight[lower + 1].push_back(1.0 - weight);
        }
    }
    return axis;
}

// The grid cells of a column (or, the same by symmetry, of a row) that lie
// inside the disc: [first, last], empty when first > last. Cell centres at
// (2q + 1 - N) / N of the radius; inside when within the radius.
void InsideRange(std::int32_t q, std::int32_t& first, std::int32_t& last) {
    const std::int64_t a = 2 * std::int64_t(q) + 1 - kDiscCells;
    const std::int64_t rest = kDiscCells * kDiscCells - a * a;
    auto b = static_cast<std::int64_t>(std::sqrt(double(rest)));
    while (b * b > rest) --b;
    while ((b + 1) * (b + 1) <= rest) ++b;
    // |2r + 1 - N| <= b.
    first = static_cast<std::int32_t>((kDiscCells - 1 - b + 1) / 2);
    last = static_cast<std::int32_t>((kDiscCells - 1 + b) / 2);
}

// A marginal of a camera's kernel: the masses of consecutive grid cells,
// whose shifts (in samples) grow by step from first, held as prefix sums of
// mass and of mass x shift so that any run of cells sums at once.
struct Marginal {
    double first = 0.0;
    double step = 0.0;           // >= 0
    std::vector<double> mass;    // mass[k]: cells before k
    std::vector<double> moment;  // the same, of mass x shift
    std::size_t Cells() const { return mass.size() - 1; }
    double Last() const { return first + step * double(Cells() - 1); }
};

// The marginal of masses mass[k] at grid cells cells[k], each cell's shift
// slope x the offset of its centre from the disc's centre (cells cellSize
// apart), ordered by growing shift.
Marginal MakeMarginal(const std::vector<std::int32_t>& cells, const std::vector<double>& mass, double slope,
                      double cellSize) {
    const std::size_t n = cells.size();
    const auto shift = [&](std::int32_t q) { return slope * ((q + 0.5) * cellSize - 0.5 * kDiscCells * cellSize); };
    const bool reversed = slope < 0.0;
    Marginal m;
    m.first = shift(reversed ? cells.back() : cells.front());
    m.step = std::abs(slope) * cellSize;
    m.mass.assign(n + 1, 0.0);
    m.moment.assign(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = reversed ? n - 1 - k : k;
        const double x = m.first + m.step * double(k);
        m.mass[k + 1] = m.mass[k] + mass[at];
        m.moment[k + 1] = m.moment[k] + mass[at] * x;
    }
    return m;
}

// A camera's kernel, before its tables are made.
struct CameraKernel {
    Marginal columns;     // along s
    Marginal rows;        // along t
    double weight;        // the camera's share of the disc
    std::int64_t group;   // kernels with the same group have the same columns
    std::int32_t column;  // the camera's column, uc
    bool inside;          // wholly inside the disc
};

// Whether two kernels' columns give the same taps: the same cells with the
// same shares of their weights (as the two rims of a camera column of a disc
// centred between camera rows do), up to rounding.
bool SameColumns(const CameraKernel& a, const CameraKernel& b) {
    const Marginal& x = a.columns;
    const Marginal& y = b.columns;
    if (x.mass.size() != y.mass.size() || x.first != y.first || x.step != y.step) return false;
    const double xTotal = x.mass.back(), yTotal = y.mass.back();
    for (std::size_t k = 1; k < x.mass.size(); ++k)
        if (std::abs(x.mass[k] / xTotal - y.mass[k] / yTotal) > 1e-9) return false;
    return true;
}

// Whether two marginals have the same cells and masses, up to rounding.
bool SameMasses(const Marginal& a, const Marginal& b) {
    if (a.mass.size() != b.mass.size() || a.first != b.first || a.step != b.step) return false;
    const double tolerance = 1e-9 * std::max(a.mass.back(), b.mass.back());
    for (std::size_t k = 1; k < a.mass.size(); ++k)
        if (std::abs(a.mass[k] - b.mass[k]) > tolerance ||
            std::abs(a.moment[k] - b.moment[k]) > tolerance * (std::abs(a.first) + std::abs(a.Last()) + 1.0))
            return false;
    return true;
}

// Taps needed to cover a marginal on an axis of count samples: floor(x +
// last) - floor(x + first) is at most floor(last - first) + 1, and the blend
// reads one sample beyond.
std::int32_t TapCount(const Marginal& m, std::int32_t count, bool interpolate) {
    const double span = std::floor(m.Last() - m.first) + 2.0 + (interpolate ? 1.0 : 0.0);
    return static_cast<std::int32_t>(std::max(1.0, std::min(span, double(count))));
}

// floor(x), inline where a double holds x's integer part exactly.
double Floor(double x) {
    if (!(std::abs(x) < 4503599627370496.0)) return std::floor(x);  // 2^52, or not finite
    const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
    return whole > x ? whole - 1.0 : whole;
}

// Fills the taps of n output positions (base[i] the unshifted scaled
// coordinate of position i): first sample, weights (tap k of position i at
// weight[k x n + i], or with byPosition at weight[i x taps + k]) and hit
// share, all scaled by scale. The cells whose shifted coordinate falls in
// sample cell s read sample s (the lower corner) or blend s and s + 1 with
// weights 1 - f and f, f = x - s; their sums come from the prefix sums: sum
// of m f = (base - s) sum m + sum m shift.
void FillTaps(const Marginal& m, const double* base, std::int32_t n, std::int32_t count, double limit, bool interpolate,
              std::int32_t taps, bool byPosition, double scale, std::int32_t* first, float* weight, float* hit) {
    const std::size_t cells = m.Cells();
    std::vector<double> w(std::size_t(taps), 0.0);
    // Cells whose shifted coordinate is below b: the ceiling of (b - x0 -
    // first) / step, within [0, cells].
    const auto below = [&](double x0, double b) -> std::size_t {
        if (m.step == 0.0) return x0 + m.first < b ? cells : 0;
        const double k = (b - x0 - m.first) / m.step;
        if (!(k > 0.0)) return 0;
        if (k >= double(cells)) return cells;
        const auto whole = static_cast<std::size_t>(k);
        return double(whole) < k ? whole + 1 : whole;
    };
    for (std::int32_t i = 0; i < n; ++i) {
        const double x0 = base[i];
        const double lo = Floor(x0 + m.first);
        const double hi = Floor(x0 + m.Last());
        const auto start = static_cast<std::int32_t>(std::max(0.0, std::min(lo, double(count) - double(taps))));
        std::fill(w.begin(), w.end(), 0.0);
        double hits = 0.0;
        // Only the sample cells 0 <= s < limit hit.
        const double sFirst = std::max(lo, 0.0);
        const double sLast = std::min(hi, limit - 1.0);
        std::size_t k1 = below(x0, sFirst);
        for (double s = sFirst; s <= sLast; s += 1.0) {
            const std::size_t k0 = k1;
            k1 = below(x0, s + 1.0);
            if (k1 <= k0) continue;
            const double mass = m.mass[k1] - m.mass[k0];
            const auto k = static_cast<std::int32_t>(s) - start;
            if (k < 0 || k + (interpolate ? 1 : 0) >= taps) continue;  // cannot happen: the taps cover every cell
            hits += mass;
            if (interpolate) {
                const double upper = std::min(mass, std::max(0.0, (x0 - s) * mass + (m.moment[k1] - m.moment[k0])));
                w[std::size_t(k)] += mass - upper;
                w[std::size_t(k) + 1] += upper;
            } else {
                w[std::size_t(k)] += mass;
            }
        }
        first[i] = start;
        const std::size_t at = byPosition ? std::size_t(i) * std::size_t(taps) : std::size_t(i);
        const std::size_t step = byPosition ? 1 : std::size_t(n);
        for (std::int32_t k = 0; k < taps; ++k) weight[at + std::size_t(k) * step] = float(w[std::size_t(k)] * scale);
        hit[i] = float(hits * scale);
    }
}

// Strips for a kernel cut by the rim: enough that each strip spans at most
// kStripSpan samples along t or along s, whichever is less, up to kMaxStrips.
// A kernel whose cells all lie inside the disc is a product (tent x tent).
constexpr double kStripSpan = 0.25;
constexpr double kWideDisc = 3.0;  // radius in camera steps from which rim kernels stay whole
constexpr double kMaxStrips = 16.0;

bool Inside(const std::vector<std::int32_t>& columnCells, const std::vector<std::int32_t>& rowCells,
            const std::vector<std::int32_t>& insideFirst, const std::vector<std::int32_t>& insideLast) {
    const std::int32_t r0 = rowCells.front(), r1 = rowCells.back();
    bool inside = true;
    for (const std::int32_t q : {columnCells.front(), columnCells.back()})
        inside = inside && insideFirst[q] <= r0 && insideLast[q] >= r1;
    return inside;
}

std::size_t StripCount(const std::vector<std::int32_t>& columnCells, const std::vector<std::int32_t>& rowCells,
                       double aS, double aT, double cellSize) {
    const double sSpan = std::abs(aS) * cellSize * double(columnCells.size());
    const double tSpan = std::abs(aT) * cellSize * double(rowCells.size());
    const double strips = std::ceil(std::min(sSpan, tSpan) / kStripSpan);
    return static_cast<std::size_t>(std::max(1.0, std::min(strips, std::min(kMaxStrips, double(rowCells.size())))));
}

}  // namespace

void PlanConverged(const CLightField& lightField, const ViewSettings& settings, std::int32_t width, std::int32_t height,
                   PassWorkers& workers, ConvergedPlan& plan) {
    const bool interpolate = settings.interpolationEnabled != 0;
    plan = ConvergedPlan{};
    plan.width = width;
    plan.height = height;
    plan.sCount = lightField.sCount;
    plan.tCount = lightField.tCount;
    plan.interpolate = interpolate;
    if (lightField.sampleCount <= 0 || !lightField.samples || width <= 0 || height <= 0) return;

    // The ray's parameters, as a pass forms them.
    const float u = -settings.translateX;
    const float v = settings.translateY;
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = FocusArgument(settings.focalDistance, lightField.focusScale);
    const double apertureScale = lightField.apertureScale;
    const double radius = std::abs(double(static_cast<float>((apertureScale / double(aperture)) * 0.5)));
    const double gain =
        RefocusGain(lightField.refocusNumerator, lightField.refocusDivisor, lightField.apertureScale, focus);
    // Shift in samples per unit of aperture offset: S = S0 + aS du, T = T0 + aT dv.
    const double aS = -(lightField.sCount - 1.0) * gain / (2.0 * double(lightField.sShiftDivisor));
    const double aT = (lightField.tCount - 1.0) * gain / (2.0 * double(lightField.tShiftDivisor));
    // Where the pass's rays are not finite, every lookup misses.
    if (!std::isfinite(radius) || !std::isfinite(aS) || !std::isfinite(aT)) return;

    // The grid over the disc and the cameras of its columns (u) and rows (v).
    const double cell = 2.0 * radius / double(kDiscCells);
    const double corner = -radius + 0.5 * cell;  // offset of cell 0's centre
    const double uScale = lightField.uCount - 1.0;
    const double vScale = lightField.vCount - 1.0;
    const AxisCameras columns =
        CamerasAlong(uScale * ((corner + double(u)) + 0.5), uScale * cell, lightField.uCount, interpolate);
    const AxisCameras rows =
        CamerasAlong(vScale * (1.0 - ((corner + double(v)) + 0.5)), -vScale * cell, lightField.vCount, interpolate);
    std::vector<std::int32_t> insideFirst(kDiscCells), insideLast(kDiscCells);
    for (std::int32_t q = 0; q < kDiscCells; ++q) InsideRange(q, insideFirst[q], insideLast[q]);
    double discCells = 0.0;
    for (std::int32_t q = 0; q < kDiscCells; ++q) discCells += std::max(0, insideLast[q] - insideFirst[q] + 1);

    const bool wideDisc = radius * uScale >= kWideDisc && radius * vScale >= kWideDisc;

    // Each camera's weight and the marginals of its kernel. A column q of
    // camera (uc, vc) holds tu(q) x the sum of tv(r) over the rows r of the
    // camera that are inside the disc in that column: prefix sums over the
    // camera's rows (contiguous) give that sum at once.
    std::vector<CameraKernel> kernels;
    std::vector<const Rgb8*> images;
    const auto prefix = [](const std::vector<double>& w) {
        std::vector<double> p(w.size() + 1, 0.0);
        for (std::size_t k = 0; k < w.size(); ++k) p[k + 1] = p[k] + w[k];
        return p;
    };
    const auto rangeSum = [](const std::vector<std::int32_t>& cells, const std::vector<double>& sums,
                             std::int32_t first, std::int32_t last) {
        if (cells.empty() || first > last) return 0.0;
        const std::int32_t begin = std::max(first, cells.front()) - cells.front();
        const std::int32_t end = std::min(last, cells.back()) - cells.front() + 1;
        return end > begin ? sums[std::size_t(end)] - sums[std::size_t(begin)] : 0.0;
    };
    // The kernels of each camera row, found on the workers' threads (one
    // camera row an item, kChunkRows units each, as the tables below), then
    // put in order.
    struct RowKernels {
        std::vector<CameraKernel> kernels;
        std::vector<const Rgb8*> images;
    };
    std::vector<std::vector<double>> columnPrefix(std::size_t(std::max(lightField.uCount, 0)));
    for (std::int32_t uc = 0; uc < lightField.uCount; ++uc)
        columnPrefix[std::size_t(uc)] = prefix(columns.cellWeight[uc]);
    std::vector<RowKernels> rowKernels(std::size_t(std::max(lightField.vCount, 0)));
    const auto kernelsOfRow = [&](std::int32_t vc, RowKernels& out) {
        const std::vector<std::int32_t>& rowCells = rows.cells[vc];
        if (rowCells.empty()) return;
        const std::vector<double> rowSums = prefix(rows.cellWeight[vc]);
        for (std::int32_t uc = 0; uc < lightField.uCount; ++uc) {
            const std::vector<std::int32_t>& columnCells = columns.cells[uc];
            if (columnCells.empty()) continue;
            const std::vector<double>& columnSums = columnPrefix[std::size_t(uc)];
            // A kernel cut by the rim is no product of its marginals: it is
            // cut into strips along t, each near enough to one, the more the
            // wider the kernel is in samples.
            // On a disc many cameras wide the rim's kernels are a small part of
            // the whole, and are taken whole; where their camera column has
            // kernels inside the disc, they take those kernels' taps along s
            // too, and where it has none, the taps of their columns' sum: so
            // that each column's images are resampled along s once.
            const bool inside = Inside(columnCells, rowCells, insideFirst, insideLast);
            const std::size_t strips = inside || wideDisc ? 1 : StripCount(columnCells, rowCells, aS, aT, cell);
            const std::size_t rowCount = rowCells.size();
            for (std::size_t g = 0; g < strips; ++g) {
                const std::size_t kb = rowCount * g / strips, ke = rowCount * (g + 1) / strips;
                if (ke <= kb) continue;
                const std::vector<std::int32_t> stripRows(rowCells.begin() + std::ptrdiff_t(kb),
                                                          rowCells.begin() + std::ptrdiff_t(ke));
                std::vector<double> columnMass(columnCells.size()), rowMass(stripRows.size());
                double weight = 0.0;
                for (std::size_t k = 0; k < columnCells.size(); ++k) {
                    const std::int32_t q = columnCells[k];
                    const std::int32_t first = std::max(insideFirst[q], stripRows.front());
                    const std::int32_t last = std::min(insideLast[q], stripRows.back());
                    columnMass[k] = columns.cellWeight[uc][k] * rangeSum(rowCells, rowSums, first, last);
                    weight += columnMass[k];
                }
                if (!(weight > 0.0)) continue;
                for (std::size_t k = 0; k < stripRows.size(); ++k) {
                    const std::int32_t r = stripRows[k];
                    rowMass[k] =
                        rows.cellWeight[vc][kb + k] * rangeSum(columnCells, columnSums, insideFirst[r], insideLast[r]);
                }
                CameraKernel kernel;
                kernel.weight = weight / discCells;
                kernel.columns = MakeMarginal(columnCells, columnMass, aS, cell);
                kernel.rows = MakeMarginal(stripRows, rowMass, aT, cell);
                // Kernels inside the disc share their camera column's taps along
                // s; each of the rim's has its own, except on a wide disc (below).
                kernel.group = uc;
                kernel.inside = inside;
                kernel.column = uc;
                const std::size_t camera = std::size_t(uc) + std::size_t(lightField.uCount) * std::size_t(vc);
                out.kernels.push_back(std::move(kernel));
                out.images.push_back(lightField.samples.get() +
                                     camera * std::size_t(lightField.sCount) * std::size_t(lightField.tCount));
            }
        }
    };
    {
        std::atomic<bool> found{true};
        const PassWorkers::RowWork findKernels = [&](std::int32_t begin, std::int32_t end) {
            try {
                for (std::int32_t unit = begin; unit < end; unit += PassWorkers::kChunkRows) {
                    const std::int32_t vc = unit / PassWorkers::kChunkRows;
                    kernelsOfRow(vc, rowKernels[std::size_t(vc)]);
                }
            } catch (const std::bad_alloc&) {
                found = false;
            }
        };
        if (rowKernels.size() > std::size_t(std::numeric_limits<std::int32_t>::max() / PassWorkers::kChunkRows))
            throw std::bad_alloc();
        workers.Run(static_cast<std::int32_t>(rowKernels.size()) * PassWorkers::kChunkRows, findKernels);
        if (!found) throw std::bad_alloc();
    }
    std::vector<bool> columnInside(std::size_t(std::max(lightField.uCount, 0)), false);
    for (const RowKernels& row : rowKernels)
        for (const CameraKernel& kernel : row.kernels)
            if (kernel.inside) columnInside[std::size_t(kernel.column)] = true;
    for (RowKernels& row : rowKernels) {
        for (CameraKernel& kernel : row.kernels) {
            if (!kernel.inside && !wideDisc) kernel.group = -1 - std::int64_t(kernels.size());
            kernels.push_back(std::move(kernel));
        }
        images.insert(images.end(), row.images.begin(), row.images.end());
    }

    // The groups, then the table sizes.
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    std::vector<std::size_t> groupKernel;  // the kernel whose columns stand for its group
    for (std::size_t c = 0; c < kernels.size(); ++c) {
        std::size_t g = 0;
        while (g < groupKernel.size() && kernels[groupKernel[g]].group != kernels[c].group &&
               !SameColumns(kernels[groupKernel[g]], kernels[c]))
            ++g;
        if (g == groupKernel.size()) {
            groupKernel.push_back(c);
            plan.groups.emplace_back();
        }
        if (kernels[c].inside && !kernels[groupKernel[g]].inside) groupKernel[g] = c;
        plan.groups[g].cameras.push_back(c);
    }
    // The columns that stand for each group: its inside kernel's, or in a
    // camera column of the rim alone on a wide disc, the sum of its kernels'
    // columns (all over the column's grid cells), so that the column's
    // images are resampled along s once there too.
    std::vector<Marginal> groupColumns(plan.groups.size());
    std::vector<double> groupWeight(plan.groups.size());
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
        const CameraKernel& kernel = kernels[groupKernel[g]];
        groupColumns[g] = kernel.columns;
        groupWeight[g] = kernel.weight;
        if (!wideDisc || kernel.inside || columnInside[std::size_t(kernel.column)]) continue;
        for (const std::size_t c : plan.groups[g].cameras) {
            const Marginal& m = kernels[c].columns;
            if (c == groupKernel[g] || m.mass.size() != groupColumns[g].mass.size()) continue;
            for (std::size_t k = 0; k < m.mass.size(); ++k) {
                groupColumns[g].mass[k] += m.mass[k];
                groupColumns[g].moment[k] += m.moment[k];
            }
            groupWeight[g] += kernels[c].weight;
        }
    }
    // The losses of a rim kernel go to the inside group of its camera
    // column where there is one: the losses are a small correction, and
    // resampled along s with that group's taps they stay close while the
    // rim's groups save their own pass along s.
    std::vector<std::size_t> insideGroup(std::size_t(std::max(lightField.uCount, 0)), plan.groups.size());
    for (std::size_t g = 0; g < plan.groups.size(); ++g)
        if (kernels[groupKernel[g]].inside) insideGroup[std::size_t(kernels[groupKernel[g]].column)] = g;
    for (std::size_t g = 0; g < plan.groups.size(); ++g)
        for (const std::size_t c : plan.groups[g].cameras) {
            const std::size_t to = kernels[c].inside ? g : insideGroup[std::size_t(kernels[c].column)];
            plan.groups[to < plan.groups.size() ? to : g].lossCameras.push_back(c);
        }
    std::size_t columnWeights = 0, rowWeights = 0, cellColumnWeights = 0, cellRowWeights = 0;
    const auto place = [](AxisTaps& axis, std::size_t index, std::int32_t taps, std::size_t n, std::size_t& weights) {
        axis.taps = taps;
        axis.positions = index * n;
        axis.weights = weights;
        weights += n * std::size_t(taps);
    };
    // Kernels with the same rows (those inside the disc in one camera row)
    // share their row tables: each distinct one is filled once.
    std::vector<std::size_t> rowTables;  // the kernel that fills each
    std::map<std::tuple<double, double, std::size_t>, std::vector<std::size_t>> rowTablesByShape;
    plan.cameras.resize(kernels.size());
    for (std::size_t c = 0; c < kernels.size(); ++c) {
        ConvergedCamera& camera = plan.cameras[c];
        camera.image = images[c];
        const Marginal& m = kernels[c].rows;
        std::vector<std::size_t>& alike = rowTablesByShape[std::make_tuple(m.first, m.step, m.mass.size())];
        const auto same = std::find_if(alike.begin(), alike.end(),
                                       [&](std::size_t t) { return SameMasses(kernels[rowTables[t]].rows, m); });
        if (same != alike.end()) {
            const ConvergedCamera& other = plan.cameras[rowTables[*same]];
            camera.row = other.row;
            camera.cellRow = other.cellRow;
            continue;
        }
        const std::size_t table = rowTables.size();
        rowTables.push_back(c);
        alike.push_back(table);
        place(camera.row, table, TapCount(m, lightField.tCount, interpolate), h, rowWeights);
        if (interpolate) place(camera.cellRow, table, TapCount(m, lightField.tCount, false), h, cellRowWeights);
    }
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
        const Marginal& columns = groupColumns[g];
        place(plan.groups[g].column, g, TapCount(columns, lightField.sCount, interpolate), w, columnWeights);
        if (interpolate)
            place(plan.groups[g].cellColumn, g, TapCount(columns, lightField.sCount, false), w, cellColumnWeights);
    }
    const auto size = [](ConvergedTables& tables, std::size_t positions, std::size_t weights) {
        tables.first.resize(positions);
        tables.hit.resize(positions);
        tables.weight.resize(weights);
    };
    size(plan.columns, plan.groups.size() * w, columnWeights);
    size(plan.rows, rowTables.size() * h, rowWeights);
    if (interpolate) {
        size(plan.cellColumns, plan.groups.size() * w, cellColumnWeights);
        size(plan.cellRows, rowTables.size() * h, cellRowWeights);
    }

    // The unshifted scaled coordinates of the pixels, from s and t as a pass
    // forms them.
    std::vector<double> columnS(w), rowT(h);
    for (std::int32_t j = 0; j < width; ++j)
        columnS[std::size_t(j)] = (lightField.sCount - 1.0) * double(static_cast<float>(j / double(width)));
    for (std::int32_t i = 0; i < height; ++i)
        rowT[std::size_t(i)] = (lightField.tCount - 1.0) * (1.0 - double(static_cast<float>(i / double(height))));

    // A lookup hits where its cell lies within the limits, which with
    // interpolation leave room for the upper neighbour.
    const double sLimit = interpolate ? lightField.sCount - 1.0 : double(lightField.sCount);
    const double tLimit = interpolate ? lightField.tCount - 1.0 : double(lightField.tCount);
    const auto fillAxis = [&plan](const Marginal& m, const std::vector<double>& base, std::int32_t count, double limit,
                                  bool blend, const AxisTaps& axis, double scale, ConvergedTables& tables) {
        // Rows are read a position at a time, columns a tap at a time.
        const bool byPosition = &tables == &plan.rows || &tables == &plan.cellRows;
        FillTaps(m, base.data(), static_cast<std::int32_t>(base.size()), count, limit, blend, axis.taps, byPosition,
                 scale, &tables.first[axis.positions], &tables.weight[axis.weights], &tables.hit[axis.positions]);
    };
    // Columns sum to the hit share; rows carry the camera's weight.
    const PassWorkers::RowWork fillRows = [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t t = begin; t < end; ++t) {
            const std::size_t c = rowTables[std::size_t(t)];
            const ConvergedCamera& camera = plan.cameras[c];
            const Marginal& rows = kernels[c].rows;
            fillAxis(rows, rowT, lightField.tCount, tLimit, interpolate, camera.row, 1.0 / discCells, plan.rows);
            if (interpolate)
                fillAxis(rows, rowT, lightField.tCount, tLimit, false, camera.cellRow, 1.0 / discCells, plan.cellRows);
        }
    };
    const PassWorkers::RowWork fillColumns = [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t g = begin; g < end; ++g) {
            const ConvergedGroup& group = plan.groups[std::size_t(g)];
            const Marginal& columns = groupColumns[std::size_t(g)];
            const double scale = 1.0 / (groupWeight[std::size_t(g)] * discCells);
            fillAxis(columns, columnS, lightField.sCount, sLimit, interpolate, group.column, scale, plan.columns);
            if (interpolate)
                fillAxis(columns, columnS, lightField.sCount, sLimit, false, group.cellColumn, scale, plan.cellColumns);
        }
    };
    // A worker that runs out of memory says so, and the caller hears it.
    std::atomic<bool> allocated{true};
    const auto guarded = [&allocated](const PassWorkers::RowWork& work) -> PassWorkers::RowWork {
        return [&allocated, &work](std::int32_t begin, std::int32_t end) {
            try {
                work(begin, end);
            } catch (const std::bad_alloc&) {
                allocated = false;
            }
        };
    };
    // One pass over the workers for both: item t below the count of row
    // tables is row table t, the rest the groups' columns. The workers hand
    // out kChunkRows units at a time, and there are few items, each of some
    // weight: so each item is kChunkRows units, item u / kChunkRows, and the
    // items spread over every thread.
    const auto tableCount = static_cast<std::int32_t>(rowTables.size());
    const PassWorkers::RowWork fill = [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t unit = begin; unit < end; unit += PassWorkers::kChunkRows) {
            const std::int32_t item = unit / PassWorkers::kChunkRows;
            if (item < tableCount)
                fillRows(item, item + 1);
            else
                fillColumns(item - tableCount, item - tableCount + 1);
        }
    };
    const std::int64_t items = std::int64_t(tableCount) + std::int64_t(plan.groups.size());
    if (items > std::numeric_limits<std::int32_t>::max() / PassWorkers::kChunkRows) throw std::bad_alloc();
    workers.Run(static_cast<std::int32_t>(items * PassWorkers::kChunkRows), guarded(fill));
    if (!allocated) throw std::bad_alloc();
}
