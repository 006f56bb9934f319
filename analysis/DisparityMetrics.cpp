/*
 * Computes the benchmark's bad-pixel percentage and mean squared error times 100; both stay zero
 * for an empty map or mismatched sizes.
 */
#include "analysis/DisparityMetrics.h"

#include <cmath>

DisparityScores ScoreDisparity(const std::vector<float>& map, const std::vector<float>& truth, double threshold) {
    DisparityScores scores;
    if (map.empty() || map.size() != truth.size()) return scores;
    double bad = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const double error = double(map[i]) - double(truth[i]);
        // Negated, so a NaN error counts as bad.
        if (!(std::abs(error) <= threshold)) ++bad;
        squares += error * error;
    }
    scores.badPix = 100.0 * bad / double(map.size());
    scores.mseTimes100 = 100.0 * squares / double(map.size());
    return scores;
}
