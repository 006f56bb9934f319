#pragma once

// Pixel formats, rendering contexts and buffer swaps.
//
// A window's device context (GetDC, in Wnd.h) is the surface that OpenGL
// draws on once SetPixelFormat has given it a format: the layer then places
// a native GL window over the window's client area. A rendering context belongs to the
// thread that created it (wglCreateContext) and may be made current only
// there. Every call tolerates null, stale and unknown handles: it reports
// failure and does nothing.

#include "platform/base/Types.h"

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
typedef PIXELFORMATDESCRIPTOR* LPPIXELFORMATDESCRIPTOR;
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the record is 40 bytes");

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_GENERIC_ACCELERATED 0x00001000
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

// The 1-based index of the supported format closest to the request; 0 when
// none can serve it (no window drawing, no OpenGL, or colour-index pixels).
int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR* ppfd);
// Gives the DC's window its format, once: a second call, index 0 or an
// index out of range fails and changes nothing.
BOOL SetPixelFormat(HDC hDC, int iPixelFormat, const PIXELFORMATDESCRIPTOR* ppfd);
int GetPixelFormat(HDC hDC);  // 0 when the window has none
// For a window whose rendering context could not be made: shows its client
// area in one colour, in place of the GL drawing that cannot come. Callable
// from any thread; the user-interface thread carries it out soon after.
// FALSE when the DC's window has no GL format.
BOOL FillWithoutGL(HDC hDC, BYTE red, BYTE green, BYTE blue);

HGLRC wglCreateContext(HDC hDC);          // NULL when the DC's window has no GL format
BOOL wglMakeCurrent(HDC hDC, HGLRC hRC);  // (NULL, NULL) releases the current one
BOOL wglDeleteContext(HGLRC hRC);
HGLRC wglGetCurrentContext();
BOOL SwapBuffers(HDC hDC);
