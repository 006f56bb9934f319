#include "app/ClickFocus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/DisparityMap.h"
#include "lightfield/LightField.h"
#include "render/core/ViewSettings.h"

namespace {

// A map pixel is trusted from this confidence on.
constexpr float kConfident = 0.2f;

// The windows a map read tries, by their half sizes, smallest first.
constexpr std::int32_t kMapWindows[] = {0, 2, 4, 8, 16, 32};

// The median of the confident disparities in the smallest window about
// (x, y) that holds any.
std::optional<double> ConfidentMedian(const DisparityMap& map, double x, double y) {
    const auto cx = std::int32_t(std::lround(x)), cy = std::int32_t(std::lround(y));
    if (cx < 0 || cy < 0 || cx >= map.width || cy >= map.height) return std::nullopt;
    std::vector<float> found;
    for (std::int32_t half : kMapWindows) {
        found.clear();
        for (std::int32_t py = std::max(0, cy - half); py <= std::min(map.height - 1, cy + half); ++py)
            for (std::int32_t px = std::max(0, cx - half); px <= std::min(map.width - 1, cx + half); ++px) {
                const std::size_t p = std::size_t(py) * std::size_t(map.width) + std::size_t(px);
                if (map.confidence[p] >= kConfident && std::isfinite(map.disparity[p]))
                    found.push_back(map.disparity[p]);
            }
        if (!found.empty()) {
            std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
            return found[found.size() / 2];
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<LightFieldPoint> FramePixelToLightField(const FittedFrame& frame, std::int32_t x, std::int32_t y,
                                                      std::int32_t sCount, std::int32_t tCount) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || sCount < 1 || tCount < 1) return std::nullopt;
    // Frame rows count from the bottom in the renderer, and t = i / height
    // is looked up at (1 - t) of the rows from the top.
    const double i = double(frame.height - 1 - y);
    LightFieldPoint point;
    point.column = double(sCount - 1) * (double(x) / double(frame.width));
    point.row = double(tCount - 1) * (1.0 - i / double(frame.height));
    return point;
}

ViewPoint ViewPointOfSliders(const CLightField& field, int translateX, int translateY) {
    // The renderer's camera is (0.5 - Translate X) of the way along u, which
    // counts from the right, and (0.5 - Translate Y) along v from the top.
    ViewPoint at;
    at.u = double(field.uCount - 1) * (0.5 - double(TranslateFromPosition(translateX)));
    at.v = double(field.vCount - 1) * (0.5 - double(TranslateFromPosition(translateY)));
    return at;
}

std::optional<int> NearestFocusPosition(const FocusTerms& terms, double disparity) {
    if (!std::isfinite(disparity) || !FocusedDisparities(terms)) return std::nullopt;
    std::optional<int> best;
    double bestDistance = 0.0;
    for (int p = kFocusSliderMin; p <= kFocusSliderMax; ++p) {
        const double distance = std::abs(InFocusDisparityAtPosition(terms, p) - disparity);
        if (!std::isfinite(distance)) continue;
        if (!best || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<DisparityRange> FocusedDisparities(const FocusTerms& terms) {
    double at[kFocusSliderMax - kFocusSliderMin + 1];
    for (int p = kFocusSliderMin; p <= kFocusSliderMax; ++p) {
        at[p - kFocusSliderMin] = InFocusDisparityAtPosition(terms, p);
        if (!std::isfinite(at[p - kFocusSliderMin])) return std::nullopt;
    }
    const double first = at[0], second = at[1], last = at[kFocusSliderMax - kFocusSliderMin],
                 beforeLast = at[kFocusSliderMax - kFocusSliderMin - 1];
    if (first == last) return std::nullopt;
    // Each end widened away from the other by its own spacing.
    const double firstEnd = first + (first - second), lastEnd = last + (last - beforeLast);
    return DisparityRange{std::min(firstEnd, lastEnd), std::max(firstEnd, lastEnd)};
}

std::optional<double> MapDisparityAt(const DisparityMap& map, double rowRatio, const ViewPoint& viewPoint,
                                     const LightFieldPoint& point) {
    if (map.width <= 0 || map.height <= 0) return std::nullopt;
    // Seen from a view point dx camera steps right of the map's camera and
    // dy up, a point at disparity d shows d dx pixels left of its place in
    // the map and d r dy rows lower: the map is read that far back.
    const double dx = double(map.refU) - viewPoint.u, dy = double(map.refV) - viewPoint.v;
    std::optional<double> d = ConfidentMedian(map, point.column, point.row);
    for (int round = 0; round < 2 && d && (dx != 0.0 || dy != 0.0); ++round) {
        const std::optional<double> moved =
            ConfidentMedian(map, point.column + *d * dx, point.row - *d * rowRatio * dy);
        if (!moved) break;
        d = moved;
    }
    return d;
}
