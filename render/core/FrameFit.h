#pragma once

#include <cstdint>

class CLightField;

// Where the frame sits in the view: the largest rectangle of the light
// field's shape (its image's width to height) centred in the view, so that
// no light field is stretched. The rest of the view shows grey, the colour
// of no samples. The frame itself is an ordinary frame of its own size,
// mapped onto the light field as any frame is.
struct FittedFrame {
    std::int32_t x = 0;  // from the view's left edge, in pixels
    std::int32_t y = 0;  // from the view's top edge, in pixels
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The frame of an imageWidth x imageHeight shape in a viewWidth x viewHeight
// view. The side that limits it spans the view; the other is the view's
// times the shape's ratio, rounded to the nearest pixel (halves up) and at
// least 1; the spare pixels are split evenly, an odd one going right or down.
// A shape without area fills the whole view; a view without area gives a
// frame without area.
FittedFrame FitFrame(std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t imageWidth,
                     std::int32_t imageHeight);

// The frame of the light field's images (sCount x tCount); a light field
// with no samples fills the whole view.
FittedFrame FitLightFieldFrame(std::int32_t viewWidth, std::int32_t viewHeight, const CLightField& lightField);
