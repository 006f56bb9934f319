#pragma once

#include <optional>

#include "analysis/DisparityMap.h"
#include "analysis/DisparityRange.h"
#include "lightfield/LightField.h"

// The disparity range of what focusing can show: the disparity map's
// values, each pixel weighted by its confidence and by the contrast that
// focus changes there (the grey gradient energy around it in the view). A
// smooth backdrop or a flat dark area weighs nothing, however much of the
// view it fills, while a textured far surface still sets the far end.
// The range is the 2nd to the 98th weighted percentile, or nothing when too
// little of the view has weight (a flat or noise light field).
std::optional<DisparityRange> VisibleDisparityRange(const CLightField& field, const DisparityMap& map);
