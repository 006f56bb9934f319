/*
 * Reduces a ground-truth disparity map to a range by dropping non-finite values and taking two
 * percentiles with nth_element, without a full sort.
 */
#include "import/GroundTruthRange.h"

#include <algorithm>
#include <cmath>

std::optional<DisparityRange> GroundTruthRange(std::vector<float> disparities) {
    disparities.erase(std::remove_if(disparities.begin(), disparities.end(), [](float d) { return !std::isfinite(d); }),
                      disparities.end());
    if (disparities.empty()) return std::nullopt;
    const double last = double(disparities.size() - 1);
    // With 101 values, last is 100, so low is index 2 and high is index 98. With a single value,
    // both are 0.
    const auto low = std::size_t(std::floor(0.02 * last)), high = std::size_t(std::ceil(0.98 * last));
    std::nth_element(disparities.begin(), disparities.begin() + std::ptrdiff_t(low), disparities.end());
    const float farthest = disparities[low];
    std::nth_element(disparities.begin(), disparities.begin() + std::ptrdiff_t(high), disparities.end());
    return DisparityRange{double(farthest), double(disparities[high])};
}
