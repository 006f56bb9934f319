#pragma once

#include "platform/Platform.h"
#include "render/core/ProgressiveRenderer.h"

// Draws frame on the view's back buffer and swaps it to the screen; the
// calling thread's GL context must be current on hDC. Rows are read packed
// 3 x width bytes apart, whatever the width; frame row 0 lands at the bottom
// of the view. A frame without pixels shows grey, the colour of no samples.
void PresentFrame(HDC hDC, const ProgressiveRenderer::Frame& frame);

// Shows the whole view as grey, the colour of no samples, from the calling
// thread through a context of its own made for this one frame: for a view
// whose render thread could not start. Without a context it does nothing.
void PresentGreyView(HDC hDC);
