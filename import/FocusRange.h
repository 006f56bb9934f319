#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "import/ImportLightField.h"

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
