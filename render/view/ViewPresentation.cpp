#include "render/view/ViewPresentation.h"

#include "platform/gl/GL.h"

void PresentFrame(HDC hDC, const ProgressiveRenderer::Frame& frame) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frame.pixels != nullptr) glDrawPixels(frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels);
    SwapBuffers(hDC);
}
