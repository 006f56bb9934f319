#include "analysis/VisibleRange.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/DisparityViews.h"

namespace {

constexpr float kContrastFloor = 4.0f;    // grey levels per pixel: a gradient below this shows no focus
constexpr double kMinWeightShare = 0.01;  // of the pixels at full weight, for a range worth trusting

}  // namespace

std::optional<DisparityRange> VisibleDisparityRange(const CLightField& field, const DisparityMap& map) {
    if (field.sCount != map.width || field.tCount != map.height || !field.samples) return std::nullopt;
    const std::size_t area = std::size_t(map.width) * std::size_t(map.height);
    const Rgb8* view =
        &field.samples[area * (std::size_t(map.refV) * std::size_t(field.uCount) + std::size_t(map.refU))];
    std::vector<float> grey(area);
    for (std::size_t i = 0; i < area; ++i) grey[i] = Grey(view[i]);
    return VisibleDisparityRange(grey, map);
}

std::optional<DisparityRange> VisibleDisparityRange(const std::vector<float>& image, const DisparityMap& map) {
    const std::int32_t w = map.width, h = map.height;
    const std::size_t area = std::size_t(w) * std::size_t(h);
    if (w < 3 || h < 3 || image.size() != area) return std::nullopt;
    auto grey = [&](std::int32_t x, std::int32_t y) { return image[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };

    // Each inner pixel's weight: its confidence, times its central-difference
    // gradient energy above the floor, capped so that no edge outweighs a
    // surface's texture.
    std::vector<std::pair<float, double>> weighted;
    double total = 0.0;
    for (std::int32_t y = 1; y + 1 < h; ++y)
        for (std::int32_t x = 1; x + 1 < w; ++x) {
            const float gx = 0.5f * (grey(x + 1, y) - grey(x - 1, y)), gy = 0.5f * (grey(x, y + 1) - grey(x, y - 1));
            const float energy = gx * gx + gy * gy, floor = kContrastFloor * kContrastFloor;
            if (energy <= floor) continue;
            const std::size_t p = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const double weight = double(map.confidence[p]) * std::min(1.0, double(energy - floor) / (4.0 * floor));
            if (weight <= 0.0) continue;
            weighted.emplace_back(map.disparity[p], weight);
            total += weight;
        }
    if (total < kMinWeightShare * double(area)) return std::nullopt;

    std::sort(weighted.begin(), weighted.end());
    auto percentile = [&](double share) {
        double seen = 0.0;
        for (const auto& [disparity, weight] : weighted)
            if ((seen += weight) >= share * total) return double(disparity);
        return double(weighted.back().first);
    };
    return DisparityRange{percentile(0.02), percentile(0.98)};
}

std::optional<DisparityRange> EstimateFocusRange(const SweepInput& in, unsigned threads, std::string& source) {
    const std::optional<DisparityRange> swept = EstimateDisparity(in, threads);
    source = "a plane sweep of the views";
    if (!swept || in.views.size() < 2) return swept;

    // The view nearest the grid's centre is the reference; offsets in
    // reduced pixels per found pixel, so that disparities stay in found pixels.
    std::size_t ref = 0;
    for (std::size_t i = 1; i < in.views.size(); ++i)
        if (std::hypot(in.views[i].x, in.views[i].y) < std::hypot(in.views[ref].x, in.views[ref].y)) ref = i;
    DisparityViews views;
    views.width = in.width;
    views.height = in.height;
    views.reference = in.views[ref].grey;
    double reach = 0.0;
    for (std::size_t i = 0; i < in.views.size(); ++i) {
        if (i == ref) continue;
        GreyView view;
        view.dx = (in.views[i].x - in.views[ref].x) * in.scaleX;
        view.dy = (in.views[i].y - in.views[ref].y) * in.scaleY;
        reach = std::max({reach, std::abs(view.dx), std::abs(view.dy)});
        views.others.push_back(std::move(view));
    }
    if (reach <= 0.0) return swept;
    const double widen = std::max(0.15 * (swept->nearest - swept->farthest), 0.1);
    // A quick map of the reduced views: a coarser trial step and none of
    // the full map's passes that clean up edges, which a range voted over
    // the whole view does not need.
    DisparityOptions options;
    options.stepAtEdge = 0.25;
    options.semiGlobal = false;
    options.edgeMedian = false;
    const double step = std::max(options.stepAtEdge / reach, (swept->nearest - swept->farthest + 2 * widen) / 500.0);
    PlanTrials(DisparityRange{swept->farthest - widen, swept->nearest + widen}, step, views);
    for (std::size_t i = 0, next = 0; i < in.views.size(); ++i)
        if (i != ref)
            views.others[next++].pixels = PaddedGrey(in.views[i].grey.data(), in.width, in.height, views.margin);

    DisparityMap map;
    MatchViews(views, options, step, map);
    std::optional<DisparityRange> visible = VisibleDisparityRange(views.reference, map);
    if (!visible) return swept;
    source = "the disparity map of the views, weighted by contrast";
    const double margin = 0.05 * (visible->nearest - visible->farthest);
    return DisparityRange{visible->farthest - margin, visible->nearest + margin};
}
