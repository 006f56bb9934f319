#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/DisparityRange.h"
#include "lightfield/LightFieldHeader.h"

// How a packed light field brings its scene into focus.
//
// With the header's divisor and scales at 1, Focal Distance position p
// focuses the disparity refocusNumerator / f(p), where f runs from 0.5 at
// position 0 to 2.0 at position 10: position 0 focuses four times the
// disparity position 10 does, and all positions focus disparities of one
// sign. A scene whose disparities run from d_far to d_near is therefore
// sheared first, adding o pixels per camera step to every disparity so that
// d_near + o = 4 (d_far + o).
struct FocusPlan {
    double shear = 0.0;      // o, in pixels of the views as found
    double focusNear = 0.0;  // disparity position 0 focuses, in pixels as written (along s)
    double focusFar = 0.0;   // disparity position 10 focuses
    std::string note;        // a warning for the user, or empty
};

// The plan for a disparity range (in pixels as found, per camera step); scale
// is the ratio of the written width to the found one. Without shear, the
// views stay as they are and position 0 focuses d_near when it is positive.
FocusPlan PlanFocus(const DisparityRange& range, bool shear, double scale);

// The views and camera grid a plan applies to, as found (before resampling).
struct FocusGeometry {
    std::int32_t width = 0, height = 0;  // of one view, in pixels
    std::int32_t columns = 0, rows = 0;  // cameras
};

// Why range and its plan make no sense for geometry, or empty when they do.
// A disparity of d pixels per camera step moves the outermost view of a row
// by d times its distance from the centre in camera steps (one step at the
// least): the range's ends, the shear and the disparities that Focal
// Distance 0 and 10 focus may not move it by more than the view is wide, nor
// the outermost of a column by more than the view is high. So every one is
// finite, and so are the header's floats.
std::string FocusRangeProblem(const DisparityRange& range, const FocusPlan& plan, double scale,
                              const FocusGeometry& geometry);

// The disparity in focus at Focal Distance 5 when nothing is known of the
// scene: the sample light field's middle plane.
constexpr double kDefaultMiddleDisparity = 0.5;

// The plan when nothing is known of the scene: no shear, and the sample light
// field's focus (disparities 1 to 0.25 at the views' own size).
FocusPlan DefaultFocus();

// The header of a packed light field of columns x rows cameras of width x
// height pixels, focusing as plan says; aspect is the written height's scale
// over the width's, by which vertical disparities differ from horizontal ones.
LightFieldHeader PackedHeader(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows,
                              const FocusPlan& plan, double aspect);

// The six floats of a header, in file order, and back.
std::array<float, 6> HeaderFloats(const LightFieldHeader& header);
void SetHeaderFloats(LightFieldHeader& header, const std::array<float, 6>& floats);
