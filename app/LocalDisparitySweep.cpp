#include "app/LocalDisparitySweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lightfield/LightField.h"

namespace {

constexpr int kMaxTrials = 257;
constexpr std::int32_t kCameraReach = 4;       // camera steps from the nearest camera, along its row and column
constexpr double kStepAtEdge = 0.1;            // pixels of move at the outermost camera between trials
constexpr double kRivalAtEdge = 1.0;           // and from the best to its nearest rival
constexpr int kPatchRadii[] = {3, 6, 12, 24};  // pixels, tried in turn
constexpr int kPatchSamples = 6;               // samples from the centre to a patch's edge, at most
constexpr double kCostFloor = 4.0;             // grey levels squared: a rival below this means nothing matched
constexpr double kClearMinimum = 0.25;         // how far below its rivals the best must lie, as a share

struct Camera {
    const Rgb8* view;
    double dx, dy;  // pixels of move per unit of disparity: across, and down
};

float GreyAt(const Rgb8& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The view's grey level at (x, y), bilinear, clamped into the view.
double ReadGrey(const Rgb8* view, std::int32_t width, std::int32_t height, double x, double y) {
    x = std::clamp(x, 0.0, double(width - 1));
    y = std::clamp(y, 0.0, double(height - 1));
    const auto x0 = std::int32_t(x), y0 = std::int32_t(y);
    const std::int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return double(GreyAt(view[std::size_t(py) * std::size_t(width) + std::size_t(px)]));
    };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

// The sweep's cost of every trial over one patch.
std::vector<double> PatchCosts(const CLightField& field, const std::vector<Camera>& cameras,
                               const std::vector<double>& trials, const LightFieldPoint& point, int radius) {
    const int stride = std::max(1, radius / kPatchSamples);
    std::vector<double> costs(trials.size(), 0.0), grey(cameras.size());
    for (std::size_t k = 0; k < trials.size(); ++k) {
        double spread = 0.0;
        int samples = 0;
        for (int oy = -radius; oy <= radius; oy += stride)
            for (int ox = -radius; ox <= radius; ox += stride) {
                double mean = 0.0;
                for (std::size_t c = 0; c < cameras.size(); ++c) {
                    grey[c] = ReadGrey(cameras[c].view, field.sCount, field.tCount,
                                       point.column + ox - trials[k] * cameras[c].dx,
                                       point.row + oy + trials[k] * cameras[c].dy);
                    mean += grey[c];
                }
                // The variance, whose valley is round at the bottom, so
                // that a parabola finds its lowest point between trials.
                mean /= double(cameras.size());
                for (double g : grey) spread += (g - mean) * (g - mean);
                ++samples;
            }
        costs[k] = spread / (double(samples) * double(cameras.size()));
    }
    return costs;
}

// The best trial's place, refined between trials, when it stands clear of
// its rivals, the trials more than gap away.
std::optional<double> ClearMinimum(const std::vector<double>& costs, std::size_t gap) {
    const std::size_t best = std::size_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
    double rival = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < costs.size(); ++k)
        if (k + gap < best || k > best + gap) rival = std::min(rival, costs[k]);
    if (!std::isfinite(rival) || (rival - costs[best]) / (rival + kCostFloor) < kClearMinimum) return std::nullopt;
    double at = double(best);
    if (best > 0 && best + 1 < costs.size()) {
        const double below = costs[best - 1], here = costs[best], above = costs[best + 1];
        const double curvature = below - 2.0 * here + above;
        if (curvature > 0.0) at += std::clamp(0.5 * (below - above) / curvature, -0.5, 0.5);
    }
    return at;
}

}  // namespace

std::optional<double> LocalSweepDisparity(const CLightField& field, double rowRatio, const ViewPoint& viewPoint,
                                          const LightFieldPoint& point, const DisparityRange& range) {
    if (field.sampleCount <= 0 || !field.samples || !(range.nearest > range.farthest)) return std::nullopt;

    // The cameras of the row and the column through the camera nearest to
    // the view point, a few steps either way, and how far each sees a
    // surface move per unit of disparity: against its offset from the view
    // point, u counting from the right and v from the top.
    const std::size_t viewSize = std::size_t(field.sCount) * std::size_t(field.tCount);
    const auto nearest = [](double at, std::int32_t count) {
        return std::clamp(std::int32_t(std::lround(at)), 0, std::max(0, count - 1));
    };
    const std::int32_t u0 = nearest(viewPoint.u, field.uCount), v0 = nearest(viewPoint.v, field.vCount);
    std::vector<Camera> cameras;
    double reach = 0.0;
    const auto add = [&](std::int32_t u, std::int32_t v) {
        const double dx = viewPoint.u - u, dy = (viewPoint.v - v) * rowRatio;
        cameras.push_back(
            Camera{&field.samples[viewSize * (std::size_t(v) * std::size_t(field.uCount) + std::size_t(u))], dx, dy});
        reach = std::max({reach, std::abs(dx), std::abs(dy)});
    };
    for (std::int32_t u = std::max(0, u0 - kCameraReach); u <= std::min(field.uCount - 1, u0 + kCameraReach); ++u)
        add(u, v0);
    for (std::int32_t v = std::max(0, v0 - kCameraReach); v <= std::min(field.vCount - 1, v0 + kCameraReach); ++v)
        if (v != v0) add(u0, v);
    if (cameras.size() < 2 || reach <= 0.0) return std::nullopt;

    // Trials evenly spaced over the range, at most kMaxTrials of them.
    const double span = range.nearest - range.farthest;
    const int count = std::clamp(int(std::ceil(span * reach / kStepAtEdge)) + 1, 3, kMaxTrials);
    const double step = span / double(count - 1);
    std::vector<double> trials(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) trials[std::size_t(k)] = range.farthest + step * k;

    const auto gap = std::size_t(std::max(2.0, std::ceil(kRivalAtEdge / (step * reach))));
    for (int radius : kPatchRadii) {
        if (const std::optional<double> at = ClearMinimum(PatchCosts(field, cameras, trials, point, radius), gap))
            return range.farthest + *at * step;
    }
    return std::nullopt;
}
