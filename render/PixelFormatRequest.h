#pragma once

#include "platform/Graphics.h"

// The pixel format the view area asks for: a window surface that OpenGL
// draws into, double-buffered, RGBA with 32 colour bits and a 32-bit depth
// buffer, and nothing else. A constant: read, never written.
extern const PIXELFORMATDESCRIPTOR kViewPixelFormatRequest;
