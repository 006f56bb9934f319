// The view area's OpenGL surface: the closest supported format to the
// request, set on the device context's window.

#include "render/view/ViewPixelFormat.h"

void SetupViewPixelFormat(HDC hDC) {
    // The same record goes to both calls; the index is set whatever the
    // choice gave, and neither result changes what follows.
    const int nPixelFormat = ChoosePixelFormat(hDC, &kViewPixelFormatRequest);
    SetPixelFormat(hDC, nPixelFormat, &kViewPixelFormatRequest);
}
