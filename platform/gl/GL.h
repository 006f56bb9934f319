#pragma once

// The system's OpenGL 1.1 entry points (glPixelStorei, glDrawPixels, GL_*),
// so that drawing code needs no toolkit header. With no current context, or
// a failed one, every call does nothing.

#include <GL/gl.h>
