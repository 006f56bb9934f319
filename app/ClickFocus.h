#pragma once

#include <cstdint>
#include <optional>

#include "analysis/DisparityRange.h"
#include "lightfield/FocusModel.h"
#include "render/core/FrameFit.h"

class CLightField;
struct DisparityMap;

// Focusing where the view is clicked: the light field pixel under the
// pointer, that pixel's disparity (from the disparity map, or from a small
// sweep around it), and the Focal Distance position that focuses it. No
// windows here, so that each step can be tested on its own.

// The slider's whole positions, as the viewer offers them.
constexpr int kFocusSliderMin = 0;
constexpr int kFocusSliderMax = 10;

// A point of the file's views, in pixels from the top-left pixel's place.
struct LightFieldPoint {
    double column = 0.0;
    double row = 0.0;
};

// Where the camera stands, in file camera indices (u from the right, v from
// the top), between cameras when the sliders are.
struct ViewPoint {
    double u = 0.0;
    double v = 0.0;
};

// The light field pixel that the frame pixel at (x, y), from the frame's
// top-left corner, shows: the place the renderer looks the pixel up at (its
// column j at j / width of the image's span, its row i from the bottom at
// i / height, t running upwards). Nothing outside the frame.
std::optional<LightFieldPoint> FramePixelToLightField(const FittedFrame& frame, std::int32_t x, std::int32_t y,
                                                      std::int32_t sCount, std::int32_t tCount);

// The camera position of the Translate X and Y sliders (0..100).
ViewPoint ViewPointOfSliders(const CLightField& field, int translateX, int translateY);

// The whole position whose in-focus disparity is nearest to disparity
// (the lower one of a tie); nothing when the focus terms focus no finite
// disparity, or the same one at every position, so that focus means nothing.
std::optional<int> NearestFocusPosition(const FocusTerms& terms, double disparity);

// The disparities the positions focus, from the farthest to the nearest,
// widened at each end by the spacing of the end's two positions: a point
// beyond them is best focused by the end position, and the trials need go
// no further. Nothing as above.
std::optional<DisparityRange> FocusedDisparities(const FocusTerms& terms);

// The disparity of the surface at point of the view from viewPoint, read
// from a map of another view (the map's camera): the map is read where the
// surface lies in its view, found by two rounds of moving the point by the
// disparity read. Each read takes the median of the confident pixels in the
// smallest window about the point that has some; nothing when no window up
// to a few dozen pixels has any.
std::optional<double> MapDisparityAt(const DisparityMap& map, double rowRatio, const ViewPoint& viewPoint,
                                     const LightFieldPoint& point);
