#pragma once

#include <optional>

#include <string>
#include <vector>

#include "analysis/DisparityEstimate.h"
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
// The same for a map of the view whose grey image (map's size) is grey.
std::optional<DisparityRange> VisibleDisparityRange(const std::vector<float>& grey, const DisparityMap& map);

// The importer's estimate of a scene's range, from the reduced grey views
// of its central row and column: the plane sweep's range, then within it
// the disparity map of the central view and the range it shows, widened by
// a tenth as the sweep's is. source says which of the two it is; nothing
// when the sweep finds no clear disparity.
std::optional<DisparityRange> EstimateFocusRange(const SweepInput& input, unsigned threads, std::string& source);
