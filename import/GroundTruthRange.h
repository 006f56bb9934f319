#pragma once

#include <optional>
#include <vector>

#include "import/ImportLightField.h"

// The disparity range a ground-truth map gives: its 2nd to 98th
// percentile of finite values, so that a few stray pixels do not stretch
// it. Nothing when the map has no finite value.
std::optional<DisparityRange> GroundTruthRange(std::vector<float> disparities);
