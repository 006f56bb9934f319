#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"
#include "platform/Platform.h"
#include "render/core/FrameFit.h"

// Where frames go in the view: the view's size and the frame's rectangle in
// it (FitLightFieldFrame's), in pixels.
struct ViewPlacement {
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    FittedFrame frame;
};

// Draws a frame of at.frame's size into its rectangle of the view's back
// buffer, the rest of the view grey, the colour of no samples, and swaps it
// to the screen; the calling thread's GL context must be current on hDC.
// Rows are read packed 3 x width bytes apart, whatever the width; frame row
// 0 lands at the bottom of the rectangle. Without pixels the whole view
// shows grey.
void PresentFrame(HDC hDC, const Rgb8* pixels, const ViewPlacement& at);

// Shows the whole view as grey, the colour of no samples, from the calling
// thread through a context of its own made for this one frame: for a view
// whose render thread could not start. Without a context it does nothing.
void PresentGreyView(HDC hDC);
