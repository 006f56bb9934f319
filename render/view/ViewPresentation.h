#pragma once

#include "platform/Platform.h"
#include "render/core/ProgressiveRenderer.h"

// Draws frame on the view's back buffer and swaps it to the screen; the
// calling thread's GL context must be current on hDC. Rows are read packed
// 3 x width bytes apart, whatever the width; frame row 0 lands at the bottom
// of the view. A frame without pixels only swaps.
void PresentFrame(HDC hDC, const ProgressiveRenderer::Frame& frame);
