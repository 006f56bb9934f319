// The graphics path on a real X server: a window's DC given the view's
// pixel format, a worker thread that creates a context and draws a known
// frame with glDrawPixels, and a screenshot that must show exactly that
// frame, bottom row first, with no shear. And the failures: index 0, a
// second SetPixelFormat, no context, drawing with none.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/gl/GL.h"
#include "render/view/ViewPixelFormat.h"
#include "tests/platform/Watchdog.h"
#include "tests/platform/gui/GuiSupport.h"

namespace {

// A frame in which every row and column differs from its neighbours.
std::vector<std::uint8_t> KnownFrame(int width, int height) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 5 + y);
            p[1] = static_cast<std::uint8_t>(y * 7);
            p[2] = static_cast<std::uint8_t>(x * 3 + y * 11 + 40);
        }
    return frame;
}

// How many pixels of the screenshot differ from the frame, where screen row
// y shows frame row height - 1 - y; the first one is described in *first.
int FrameMismatches(const Screenshot& shot, const std::vector<std::uint8_t>& frame, int width, int height,
                    std::ostringstream* first = nullptr) {
    if (shot.width != width || shot.height != height) return width * height;
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s = shot.At(x, y);
            const std::uint8_t* f = &frame[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
            if (s[0] != f[0] || s[1] != f[1] || s[2] != f[2]) {
                if (mismatches++ == 0 && first)
                    *first << "screen (" << x << ", " << y << ") = " << int(s[0]) << "," << int(s[1]) << ","
                           << int(s[2]) << " but frame (" << x << ", " << height - 1 - y << ") = " << int(f[0]) << ","
                           << int(f[1]) << "," << int(f[2]);
            }
        }
    return mismatches;
}

// A view area of the test dialog whose width is not a multiple of 4.
int OddWidthView(HWND dialog) {
    for (int id : {IDC_TEST_VIEW_A, IDC_TEST_VIEW_B, IDC_TEST_VIEW_C}) {
        RECT r;
        ::GetClientRect(::GetDlgItem(dialog, id), &r);
        if (r.right % 4 != 0) return id;
    }
    return 0;
}

TEST(Graphics, AWorkerDrawsAFrameThatTheScreenShowsExactly) {
    Watchdog watchdog(60, "the drawing dialog did not close");
    CTestDialog dialog(IDD_TEST_GL);
    Script script;
    HDC hdc = nullptr;
    int width = 0, height = 0;
    std::vector<std::uint8_t> frame;
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::atomic<bool> contextMade{false};
    CTestThread worker;
    worker.m_bAutoDelete = FALSE;
    HGLRC context = nullptr;
    worker.init = [&] {
        context = wglCreateContext(hdc);
        contextMade = context != nullptr && wglMakeCurrent(hdc, context);
        return TRUE;
    };
    worker.run = [&] {
        // Drawing starts before the dialog is shown: those swaps do nothing.
        while (!stop) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
            SwapBuffers(hdc);
            ++swaps;
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        return 0;
    };
    Screenshot shot;
    RECT area{};
    dialog.onInit = [&](CTestDialog& d) {
        const int view = OddWidthView(d.m_hWnd);
        ASSERT_NE(view, 0) << "no view area with a width that is not a multiple of 4";
        HWND hView = ::GetDlgItem(d.m_hWnd, view);
        RECT client;
        ::GetClientRect(hView, &client);
        width = client.right;
        height = client.bottom;
        frame = KnownFrame(width, height);
        hdc = ::GetDC(hView);
        SetupViewPixelFormat(hdc);
        EXPECT_GT(GetPixelFormat(hdc), 0);
        ASSERT_TRUE(worker.CreateThread());
        script.WaitActive(d)
            .Wait("the worker's context", [&] { return contextMade.load(); })
            .WaitOrGoOn(
                "the worker's frame on screen",
                [&, hView] {
                    RECT r;
                    ::GetWindowRect(hView, &r);
                    Screenshot seen;
                    return GrabScreen(r, seen) && FrameMismatches(seen, frame, width, height) == 0;
                },
                10000)
            .Do([&, hView] {
                const int before = swaps;
                ::GetWindowRect(hView, &area);
                GrabScreen(area, shot);
                EXPECT_GT(swaps.load(), before) << "the worker stopped presenting";
                stop = true;
                AnsweringWait(worker.m_hThread);
                ::ReleaseDC(hView, hdc);
                d.EndDialog(IDOK);
            });
        script.Start(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(contextMade);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);
    ASSERT_NE(width % 4, 0);
    // Screen row y shows frame row height - 1 - y, pixel for pixel.
    std::ostringstream first;
    const int mismatches = FrameMismatches(shot, frame, width, height, &first);
    EXPECT_EQ(mismatches, 0) << width << " x " << height << " at " << area.left << "," << area.top
                             << "; first: " << first.str();
}

TEST(Graphics, FailuresAreReportedAndDrawingWithoutAContextIsHarmless) {
    Watchdog watchdog(30, "the failure dialog did not close");
    CTestDialog dialog(IDD_TEST_GL);
    dialog.onInit = [&](CTestDialog& d) {
        HWND a = ::GetDlgItem(d.m_hWnd, IDC_TEST_VIEW_A);
        HWND b = ::GetDlgItem(d.m_hWnd, IDC_TEST_VIEW_B);
        HDC dcA = ::GetDC(a);
        HDC dcB = ::GetDC(b);
        PIXELFORMATDESCRIPTOR noGL = kViewPixelFormatRequest;
        noGL.dwFlags &= ~PFD_SUPPORT_OPENGL;
        EXPECT_EQ(ChoosePixelFormat(dcA, &noGL), 0);
        EXPECT_EQ(ChoosePixelFormat(dcA, nullptr), 0);
        EXPECT_EQ(ChoosePixelFormat(nullptr, &kViewPixelFormatRequest), 0);
        EXPECT_GT(ChoosePixelFormat(dcA, &kViewPixelFormatRequest), 0);

        // Index 0 fails and leaves no format; a real index then works once.
        EXPECT_FALSE(SetPixelFormat(dcA, 0, &kViewPixelFormatRequest));
        EXPECT_EQ(GetPixelFormat(dcA), 0);
        EXPECT_FALSE(SetPixelFormat(dcA, 99, &kViewPixelFormatRequest));
        EXPECT_EQ(GetPixelFormat(dcA), 0);
        EXPECT_TRUE(SetPixelFormat(dcB, ChoosePixelFormat(dcB, &kViewPixelFormatRequest), &kViewPixelFormatRequest));
        EXPECT_FALSE(SetPixelFormat(dcB, 1, &kViewPixelFormatRequest));  // once per window

        // On a window without a format: no context, and drawing does nothing.
        HGLRC rc = reinterpret_cast<HGLRC>(1);
        BOOL swapped = TRUE, madeCurrent = TRUE, otherThreadCurrent = TRUE;
        HGLRC rcB = nullptr;
        HGLRC currentAfter = reinterpret_cast<HGLRC>(1);
        std::atomic<bool> created{false}, tried{false};
        CTestThread worker;
        worker.m_bAutoDelete = FALSE;
        worker.run = [&] {
            rc = wglCreateContext(dcA);
            madeCurrent = wglMakeCurrent(dcA, rc);
            currentAfter = wglGetCurrentContext();
            const std::uint8_t pixels[3 * 7 * 3] = {};
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glDrawPixels(7, 3, GL_RGB, GL_UNSIGNED_BYTE, pixels);
            swapped = SwapBuffers(dcA);
            EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
            EXPECT_FALSE(wglDeleteContext(rc));
            // A context for the window with a format: it is this thread's, and
            // another thread cannot make it current.
            rcB = wglCreateContext(dcB);
            created = true;
            while (!tried) std::this_thread::yield();
            EXPECT_TRUE(wglDeleteContext(rcB));
            EXPECT_FALSE(wglDeleteContext(rcB));
            return 0;
        };
        ASSERT_TRUE(worker.CreateThread());
        while (!created) std::this_thread::yield();
        otherThreadCurrent = rcB ? wglMakeCurrent(dcB, rcB) : TRUE;
        tried = true;
        AnsweringWait(worker.m_hThread);
        EXPECT_EQ(rc, nullptr);
        EXPECT_TRUE(madeCurrent);  // with no context this releases, as (NULL, NULL) does
        EXPECT_EQ(currentAfter, nullptr);
        EXPECT_FALSE(swapped);
        EXPECT_NE(rcB, nullptr);
        EXPECT_FALSE(otherThreadCurrent);
        EXPECT_EQ(::ReleaseDC(b, dcA), 0);  // not that window's DC
        EXPECT_EQ(::ReleaseDC(a, dcA), 1);
        EXPECT_EQ(::ReleaseDC(a, dcA), 0);  // already released
        EXPECT_EQ(::ReleaseDC(b, dcB), 1);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
