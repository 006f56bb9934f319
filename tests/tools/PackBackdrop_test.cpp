#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "SyntheticScenes.h"
#include "ToolRun.h"

namespace {

// The mean squared difference between neighbouring pixels inside a
// rectangle of image: high when what is there is in focus.
double Sharpness(const RgbImage& image, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb8 a = image.pixels[std::size_t(y) * image.width + x];
            const Rgb8 b = image.pixels[std::size_t(y) * image.width + x + 1];
            const Rgb8 c = image.pixels[std::size_t(y + 1) * image.width + x];
            for (const Rgb8& n : {b, c}) {
                const double dr = a.r - n.r, dg = a.g - n.g, db = a.b - n.b;
                sum += dr * dr + dg * dg + db * db;
                ++count;
            }
        }
    return sum / double(count);
}

// Textured objects at disparities 1.5 and 0.75 before a smooth backdrop at
// 0 that fills most of the view: the estimate ends the range on the far
// object, not on the backdrop, so Focal Distance 10 brings that object into
// focus and 0 the near one.
TEST(PackBackdrop, FocalDistanceTenFocusesTheFarthestTexturedObject) {
    constexpr int kSize = 128;
    const SceneLightField scene = MakeSceneLightField(BackdropScene(kSize));
    const CLightField& f = *scene.field;
    TempDir dir;
    const std::string folder = dir.File("scene");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    const std::size_t viewSize = std::size_t(kSize) * kSize;
    for (int row = 0; row < f.vCount; ++row)
        for (int column = 0; column < f.uCount; ++column) {
            // Camera column c from the left is u = uCount - 1 - c.
            const Rgb8* view = &f.samples[viewSize * (std::size_t(row) * f.uCount + (f.uCount - 1 - column))];
            char name[32];
            std::snprintf(name, sizeof name, "/out_%02d_%02d.png", row, column);
            WriteTestPng(folder + name, RgbImage{kSize, kSize, std::vector<Rgb8>(view, view + viewSize)});
        }
    const std::string packed = dir.File("scene.lf");
    const ToolResult r = RunTool(PackTool(), {folder, "-o", packed});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("the disparity map of the views"), std::string::npos) << r.out;
    double farthest = 0.0, nearest = 0.0;
    const std::size_t at = r.out.find("Disparity: ");
    ASSERT_TRUE(at != std::string::npos &&
                std::sscanf(r.out.c_str() + at, "Disparity: %lf to %lf", &farthest, &nearest) == 2)
        << r.out;
    EXPECT_NEAR(farthest, 0.75, 0.25) << r.out;
    EXPECT_NEAR(nearest, 1.5, 0.25) << r.out;

    // The objects' rectangles, a few pixels in from their edges.
    const int farObject[4] = {74, 44, 100, 86}, nearObject[4] = {20, 74, 48, 106};
    double sharpness[2][2];  // [focus 0, 10][near, far]
    const char* focus[2] = {"0", "10"};
    for (int i = 0; i < 2; ++i) {
        const std::string still = dir.File(std::string("focus") + focus[i] + ".ppm");
        const ToolResult render =
            RunTool(RenderTool(), {packed, "-o", still, "--size", "128x128", "--converged", "--focus", focus[i]});
        ASSERT_EQ(render.exitStatus, 0) << render.err;
        const RgbImage image = ReadPpm(still);
        sharpness[i][0] = Sharpness(image, nearObject[0], nearObject[1], nearObject[2], nearObject[3]);
        sharpness[i][1] = Sharpness(image, farObject[0], farObject[1], farObject[2], farObject[3]);
    }
    EXPECT_GT(sharpness[1][1], 1.5 * sharpness[0][1])
        << "far object: " << sharpness[1][1] << " at focus 10, " << sharpness[0][1] << " at 0";
    EXPECT_GT(sharpness[0][0], 1.5 * sharpness[1][0])
        << "near object: " << sharpness[0][0] << " at focus 0, " << sharpness[1][0] << " at 10";
}

}  // namespace
