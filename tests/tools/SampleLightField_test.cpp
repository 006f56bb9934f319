#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LayerSharpness.h"
#include "SampleScene.h"
#include "ToolRun.h"
#include "lightfield/LightFieldHeader.h"

namespace {

// The header and the size of the file mirelo-sample writes.
TEST(SampleFile, HasTheGridsCountsAndRefocusTerms) {
    TempDir dir;
    const std::string path = dir.File("s.lf");
    const ToolResult r = RunTool(SampleTool(), {path, "--cameras", "5x3", "--size", "20x12"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;

    const std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 40u + 3u * 20 * 12 * 5 * 3);
    unsigned char raw[kLightFieldHeaderSize];
    std::memcpy(raw, bytes.data(), sizeof raw);
    const LightFieldHeader h = DecodeLightFieldHeader(raw);
    EXPECT_EQ(h.sCount, 20);
    EXPECT_EQ(h.tCount, 12);
    EXPECT_EQ(h.uCount, 5);
    EXPECT_EQ(h.vCount, 3);
    EXPECT_EQ(h.apertureScale, 1.0f);
    EXPECT_EQ(h.focusScale, 1.0f);
    EXPECT_EQ(h.refocusDivisor, 1.0f);
    EXPECT_EQ(h.refocusNumerator, 0.5f);
    // Image motion per unit of camera motion, signed by the orientation.
    EXPECT_EQ(h.sShiftDivisor, -19.0f / 4.0f);
    EXPECT_EQ(h.tShiftDivisor, 11.0f / 2.0f);
}

// A rendered view and the sample's layers on it.
class SampleViews {
public:
    SampleViews(const std::string& cameras, const std::string& size) : m_size(size) {
        const ToolResult r = RunTool(SampleTool(), {File(), "--cameras", cameras, "--size", size});
        if (r.exitStatus != 0) ADD_FAILURE() << "mirelo-sample: " << r.err;
    }

    // Renders a still at the light field's own size with the given options.
    RgbImage Render(const std::vector<std::string>& options) const {
        std::vector<std::string> args = {File(), "-o", m_dir.File("view.ppm"), "--size", m_size, "--seed", "7"};
        args.insert(args.end(), options.begin(), options.end());
        const ToolResult r = RunTool(RenderTool(), args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return ReadPpm(m_dir.File("view.ppm"));
    }

private:
    std::string File() const { return m_dir.File("sample.lf"); }

    TempDir m_dir;
    std::string m_size;
};

struct FocusCase {
    const char* cameras;
    const char* size;
    double margin;  // pixels; covers the widest blur of the other layers
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.cameras << " cameras of " << c.size; }

class SampleFocusTest : public ::testing::TestWithParam<FocusCase> {};

// Focal Distance 0, 5 and 10 focus the near, middle and far plane: each
// plane is sharpest, by a clear margin, at its own focus position.
TEST_P(SampleFocusTest, EachPlaneIsSharpestAtItsFocusPosition) {
    const FocusCase& c = GetParam();
    const SampleViews views(c.cameras, c.size);
    const char* focus[3] = {"0", "5", "10"};
    double sharpness[3][3];  // [focus position][plane]
    for (int f = 0; f < 3; ++f) {
        const RgbImage image = views.Render({"--focus", focus[f], "--passes", "128"});
        ASSERT_FALSE(image.pixels.empty());
        for (int plane = 0; plane < 3; ++plane) sharpness[f][plane] = LayerSharpness(image, plane, c.margin, 100);
    }

    for (int plane = 0; plane < 3; ++plane) {
        for (int f = 0; f < 3; ++f) {
            if (f == plane) continue;
            EXPECT_GT(sharpness[plane][plane], 1.5 * sharpness[f][plane])
                << SampleLayers()[plane].name << " plane: sharpness " << sharpness[plane][plane] << " at focus "
                << focus[plane] << ", " << sharpness[f][plane] << " at focus " << focus[f];
        }
    }
}

// Small light fields, quick to render; the larger ones, closer to what the
// viewer is given, run under the ctest label "full" (see CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(Sample, SampleFocusTest,
                         ::testing::Values(FocusCase{"9x9", "64x64", 4.0}, FocusCase{"9x9", "96x80", 6.0}));
INSTANTIATE_TEST_SUITE_P(Full, SampleFocusTest,
                         ::testing::Values(FocusCase{"17x17", "128x128", 8.0}, FocusCase{"17x17", "256x256", 8.0}));

// The box around the pixels of one colour on an image.
struct Extent {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Extent ExtentOf(const RgbImage& image, bool (*isColour)(const Rgb8&)) {
    Extent e;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (isColour(image.pixels[std::size_t(y) * image.width + x])) {
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.minY = std::min(e.minY, y);
                e.maxY = std::max(e.maxY, y);
            }
    EXPECT_GE(e.maxX, 0) << "no pixel of the colour";
    return e;
}

// The near plane's red squares and the far plane's blue ones.
bool IsNearRed(const Rgb8& p) { return p.r > 180 && p.g < 90 && p.b < 90; }
bool IsFarBlue(const Rgb8& p) { return p.b > 170 && p.r < 90 && p.g < 120; }

// Translate X right moves the camera right: the scene moves left on screen,
// the near plane more than the far one. Translate Y right moves it up: the
// scene moves down, the near plane more.
TEST(SampleParallax, SlidersMoveTheCameraTheWayTheyPoint) {
    const SampleViews views("17x17", "128x128");
    const struct {
        const char* option;
        bool horizontal;  // which screen axis the camera's move shows on
    } sliders[] = {{"--translate-x", true}, {"--translate-y", false}};

    for (const auto& slider : sliders) {
        Extent nearPlane[2];
        Extent farPlane[2];
        const char* positions[2] = {"20", "80"};
        for (int i = 0; i < 2; ++i) {
            const RgbImage image =
                views.Render({slider.option, positions[i], "--depth-of-field", "off", "--passes", "1"});
            nearPlane[i] = ExtentOf(image, IsNearRed);
            farPlane[i] = ExtentOf(image, IsFarBlue);
        }
        // Screen motion from position 20 to 80, rightwards or downwards (top
        // row 0): the near plane by its middle, the far plane by its right
        // and top edges, which the middle plane never covers.
        const double nearMove =
            slider.horizontal ? 0.5 * (nearPlane[1].minX + nearPlane[1].maxX - nearPlane[0].minX - nearPlane[0].maxX)
                              : 0.5 * (nearPlane[1].minY + nearPlane[1].maxY - nearPlane[0].minY - nearPlane[0].maxY);
        const double farMove =
            slider.horizontal ? farPlane[1].maxX - farPlane[0].maxX : farPlane[1].minY - farPlane[0].minY;
        if (slider.horizontal) {
            EXPECT_LT(nearMove, -3.0) << slider.option << ": the near plane moves left";
            EXPECT_LT(nearMove - farMove, -2.0) << slider.option << ": ... and against the far plane";
        } else {
            EXPECT_GT(nearMove, 3.0) << slider.option << ": the near plane moves down";
            EXPECT_GT(nearMove - farMove, 2.0) << slider.option << ": ... and against the far plane";
        }
        // On the 128-pixel sample the near plane moves 1 pixel and the far
        // plane a quarter pixel per camera step; 60 slider steps are 9.5 steps.
        EXPECT_NEAR(std::abs(nearMove), 9.5, 1.5) << slider.option;
        EXPECT_NEAR(std::abs(farMove), 2.4, 1.5) << slider.option;
    }
}

}  // namespace
