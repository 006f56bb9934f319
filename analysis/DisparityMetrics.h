#pragma once

#include <vector>

// The HCI 4D light field benchmark's measures of a disparity map against
// the truth, over every pixel.
struct DisparityScores {
    double badPix = 0.0;       // percentage of pixels off by more than the threshold
    double mseTimes100 = 0.0;  // mean squared error, times 100
};

DisparityScores ScoreDisparity(const std::vector<float>& map, const std::vector<float>& truth, double threshold = 0.07);
