// The program's icon: loaded from the resources, shown in the window's frame
// at both sizes (WM_SETICON), drawn by DrawIcon in a paint handler exactly as
// the ICO file holds it, and the minimised state that decides when the
// viewer draws it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "res/resource.h"
#include "tests/platform/Watchdog.h"
#include "tests/platform/gui/GuiSupport.h"

namespace {

// The 32 x 32 image of the ICO file, decoded here on its own.
QImage IconFileImage(int size) {
    const IconResource* resource = AfxFindIconResource(IDR_MAINFRAME);
    if (!resource) return QImage();
    QByteArray bytes(reinterpret_cast<const char*>(resource->bytes), static_cast<qsizetype>(resource->size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (i > 0) reader.jumpToImage(i);
        QImage image = reader.read();
        if (image.width() == size) return image.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}

std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

// How many pixels of a 34 x 32 screenshot, the icon 2 pixels in from its
// left, differ from the image: opaque pixels of the file are on screen as
// they are; transparent ones show the background, which the pixels left of
// the icon carry.
int IconMismatches(const Screenshot& shot, const QImage& expected) {
    if (shot.width != 34 || shot.height != 32) return 32 * 32;
    const std::uint8_t* background = shot.At(0, 0);
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb want = expected.pixel(x, y);
            const std::uint8_t* got = shot.At(2 + x, y);
            const bool opaque = qAlpha(want) == 255;
            const int r = opaque ? qRed(want) : background[0];
            const int g = opaque ? qGreen(want) : background[1];
            const int b = opaque ? qBlue(want) : background[2];
            if (got[0] != r || got[1] != g || got[2] != b) ++mismatches;
        }
    return mismatches;
}

TEST(Icon, LoadsShowsInTheFrameAndPaintsAsTheFileHoldsIt) {
    Watchdog watchdog(60, "the icon dialog did not close");
    HICON icon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(AfxGetApp()->LoadIcon(IDR_MAINFRAME), icon);  // one shared handle
    EXPECT_EQ(AfxGetApp()->LoadIcon(4242), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    const QImage expected = IconFileImage(32);
    ASSERT_FALSE(expected.isNull());

    CTestDialog dialog(IDD_ABOUTBOX);
    Script script;
    std::string frameIcons;
    Screenshot shot;
    BOOL drawn = FALSE;
    bool wasIconic = false, iconicAfterRestore = true;
    int atX = 0, atY = 0;  // client position of the drawn icon: the free lower right corner
    dialog.onPaint = [&](CTestDialog& d) {
        PAINTSTRUCT ps;
        HDC hdc = d.BeginPaint(&ps);
        drawn = ::DrawIcon(hdc, atX, atY, icon);
        d.EndPaint(&ps);
    };
    dialog.onInit = [&](CTestDialog& d) {
        RECT client;
        ::GetClientRect(d.m_hWnd, &client);
        atX = client.right - 40;
        atY = client.bottom - 36;
        EXPECT_EQ(d.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
        EXPECT_EQ(d.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
        EXPECT_EQ(reinterpret_cast<HICON>(d.SendMessage(WM_GETICON, ICON_BIG)), icon);
        script.WaitActive(d)
            .Wait("the icon to be painted", [&] { return drawn != FALSE; })
            .WaitOrGoOn("the painted icon on screen",
                        [&] {
                            RECT r;
                            ::GetWindowRect(d.m_hWnd, &r);
                            Screenshot seen;
                            return GrabScreen(RECT{r.left + atX - 2, r.top + atY, r.left + atX + 32, r.top + atY + 32},
                                              seen) &&
                                   IconMismatches(seen, expected) == 0;
                        })
            .Do([&] {
                RECT r;
                ::GetWindowRect(d.m_hWnd, &r);
                GrabScreen(RECT{r.left + atX - 2, r.top + atY, r.left + atX + 32, r.top + atY + 32}, shot);
                frameIcons = Output("xprop -id " + std::to_string(GetNativeWindowId(d.m_hWnd)) +
                                    " _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'");
                Xdo("windowminimize " + std::to_string(GetNativeWindowId(d.m_hWnd)));
            })
            .Wait("the window to be minimised", [&] { return ::IsIconic(d.m_hWnd) != FALSE; })
            .Do([&] {
                wasIconic = true;
                Xdo("windowactivate " + std::to_string(GetNativeWindowId(d.m_hWnd)));
            })
            .Wait("the window to be restored", [&] { return !::IsIconic(d.m_hWnd); })
            .Do([&] {
                iconicAfterRestore = ::IsIconic(d.m_hWnd) != FALSE;
                d.EndDialog(IDOK);
            });
        script.Start(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(frameIcons.find("Icon (32 x 32)"), std::string::npos) << frameIcons;
    EXPECT_NE(frameIcons.find("Icon (16 x 16)"), std::string::npos) << frameIcons;
    EXPECT_TRUE(wasIconic);
    EXPECT_FALSE(iconicAfterRestore);

    // The icon on screen as the file holds it.
    ASSERT_EQ(shot.width, 34);
    EXPECT_EQ(IconMismatches(shot, expected), 0);
}

}  // namespace
