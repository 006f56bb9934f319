#pragma once

#include "platform/Platform.h"

// The pixel format the view area asks for: a window surface that OpenGL
// draws into, double-buffered, RGBA with 32 colour bits and a 32-bit depth
// buffer, and nothing else. A constant: read, never written.
extern const PIXELFORMATDESCRIPTOR kViewPixelFormatRequest;

// Gives a window's device context the closest supported format to the
// request. Neither call's result is tested: without a format the render
// thread's context creation fails and the view shows no image.
void SetupViewPixelFormat(HDC hDC);
