#pragma once

#include <optional>

#include "analysis/DisparityRange.h"
#include "app/ClickFocus.h"

class CLightField;

// The disparity of the surface at one point of the view, by a plane sweep
// over a small patch about it, quick enough to answer a click at once while
// the disparity map is not there.
//
// For each trial disparity in range, a tenth of a pixel apart at the
// outermost camera, the patch is read from the cameras of the row and the
// column through the camera nearest to the view point, up to four steps
// either way, where a surface at that disparity would show from them, and the cost is the variance of the cameras' grey
// levels. The lowest cost wins, refined between the trials, when it lies
// clearly below its rivals (the trials that move the outermost camera's read
// a pixel or more further); a flat patch has none, and the patch grows (up
// to about fifty pixels across) until it holds enough texture.
// Nothing when no patch does, or the light field has no second camera.
std::optional<double> LocalSweepDisparity(const CLightField& field, double rowRatio, const ViewPoint& viewPoint,
                                          const LightFieldPoint& point, const DisparityRange& range);
