#include "render/view/ViewPresentation.h"

#include "platform/gl/GL.h"

void PresentFrame(HDC hDC, const ProgressiveRenderer::Frame& frame) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frame.pixels != nullptr) {
        glDrawPixels(frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels);
    } else {
        glClearColor(kNoSampleGrey.r / 255.0f, kNoSampleGrey.g / 255.0f, kNoSampleGrey.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    SwapBuffers(hDC);
}

void PresentGreyView(HDC hDC) {
    const HGLRC hRC = wglCreateContext(hDC);
    if (hRC == nullptr) return;
    if (wglMakeCurrent(hDC, hRC)) {
        PresentFrame(hDC, ProgressiveRenderer::Frame{nullptr, 0, 0});
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(hRC);
}
