/*
 * Puts finished frames on the view through the current GL context, with grey around a frame that
 * does not fill the view, and swaps them to the screen. PresentGreyView makes a context of its own
 * for a view that has no render thread.
 */
#include "render/view/ViewPresentation.h"

#include "platform/gl/GL.h"
#include "render/core/PassBuffers.h"

void PresentFrame(HDC hDC, const Rgb8* pixels, const ViewPlacement& at) {
    // Rows are packed 3-byte pixels, so an alignment of 1 reads widths that are not multiples of
    // four correctly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const FittedFrame& f = at.frame;
    const bool fillsView = f.x == 0 && f.y == 0 && f.width == at.viewWidth && f.height == at.viewHeight;
    // The clear is skipped only when a frame covers the whole view, since drawing it overwrites
    // every pixel.
    if (pixels == nullptr || !fillsView) {
        glClearColor(kNoSampleGrey.r / 255.0f, kNoSampleGrey.g / 255.0f, kNoSampleGrey.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (pixels != nullptr) {
        if (!fillsView) {
            // The raster position at the rectangle's lower-left corner, exactly:
            // the corner (-1, -1) of a viewport over the rectangle.
            glViewport(f.x, at.viewHeight - f.y - f.height, f.width, f.height);
            glRasterPos2i(-1, -1);
        }
        glDrawPixels(f.width, f.height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
    SwapBuffers(hDC);
}

void PresentGreyView(HDC hDC) {
    const HGLRC hRC = wglCreateContext(hDC);
    if (hRC == nullptr) return;
    if (wglMakeCurrent(hDC, hRC)) {
        // Null pixels make PresentFrame only clear and swap, so the zero-sized default placement
        // is never used to draw.
        PresentFrame(hDC, nullptr, ViewPlacement{});
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(hRC);
}
