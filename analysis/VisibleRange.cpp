#include "analysis/VisibleRange.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "analysis/DisparityViews.h"

namespace {

constexpr float kContrastFloor = 4.0f;    // grey levels per pixel: a gradient below this shows no focus
constexpr double kMinWeightShare = 0.01;  // of the pixels at full weight, for a range worth trusting

}  // namespace

std::optional<DisparityRange> VisibleDisparityRange(const CLightField& field, const DisparityMap& map) {
    const std::int32_t w = map.width, h = map.height;
    if (w < 3 || h < 3 || field.sCount != w || field.tCount != h) return std::nullopt;
    const std::size_t area = std::size_t(w) * std::size_t(h);
    const Rgb8* view =
        &field.samples[area * (std::size_t(map.refV) * std::size_t(field.uCount) + std::size_t(map.refU))];
    auto grey = [&](std::int32_t x, std::int32_t y) {
        return Grey(view[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
    };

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
