#include "render/view/ViewPixelFormat.h"

// One field or group of fields a line, as the record lists them.
// clang-format off
const PIXELFORMATDESCRIPTOR kViewPixelFormatRequest = {
    sizeof(PIXELFORMATDESCRIPTOR),  // nSize: 40
    1,                              // nVersion
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED,  // 0x1025
    PFD_TYPE_RGBA,
    32,                   // colour bits
    0, 0, 0, 0, 0, 0,     // red, green, blue bits and shifts: any
    0, 0,                 // no alpha
    0, 0, 0, 0, 0,        // no accumulation buffer
    32,                   // depth bits
    0,                    // no stencil
    0,                    // no auxiliary buffers
    PFD_MAIN_PLANE,
    0,                    // reserved
    0, 0, 0,              // layer, visible and damage masks
};
// clang-format on
