#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LayerSharpness.h"
#include "PackScene.h"
#include "ToolRun.h"

namespace {

// The sample's scene, whose layers have disparities 1 (near), 0.5, 0.25 and
// 0.125 (background), with every view moved by converge pixels per camera
// step with its camera, as if the cameras converged on a nearer plane: that
// takes converge from every disparity.
RgbImage ConvergedView(const SampleGrid& grid, int row, int column, int converge) {
    const RgbImage view = SceneView(grid, row, column);
    const int dx = converge * (column - (grid.uCount - 1) / 2);  // camera offset, right
    const int dy = converge * ((grid.vCount - 1) / 2 - row);     // camera offset, up
    RgbImage moved = view;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) {
            // Content moves with the camera: right with dx, up (to smaller rows) with dy.
            const int fromX = x - dx;
            const int fromY = y + dy;
            const bool inside = fromX >= 0 && fromX < view.width && fromY >= 0 && fromY < view.height;
            moved.pixels[std::size_t(y) * view.width + x] =
                inside ? view.pixels[std::size_t(fromY) * view.width + fromX] : Rgb8{0, 0, 0};
        }
    return moved;
}

// A scene of known depths, and where its range comes from.
struct FocusCase {
    const char* name;
    SampleGrid grid;
    int converge;     // pixels per camera step taken from every disparity
    bool configured;  // a benchmark folder whose parameters.cfg gives the range; else estimated
    bool render;      // also render the packed file at Focal Distance 0 and 10
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

// Writes the views of c as a benchmark folder with its parameters.cfg, or
// as a camera-array folder that says nothing of its range.
void WriteFocusScene(const FocusCase& c, const std::string& folder) {
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    const SampleGrid& g = c.grid;
    for (int row = 0; row < g.vCount; ++row)
        for (int column = 0; column < g.uCount; ++column) {
            char name[32];
            if (c.configured)
                std::snprintf(name, sizeof name, "/input_Cam%03d.png", row * g.uCount + column);
            else
                std::snprintf(name, sizeof name, "/out_%02d_%02d.png", row, column);
            WriteTestPng(folder + name, ConvergedView(g, row, column, c.converge));
        }
    if (c.configured)
        std::ofstream(folder + "/parameters.cfg")
            << "[extrinsics]\nnum_cams_x = " << g.uCount << "\nnum_cams_y = " << g.vCount
            << "\nbaseline_mm = 5\nfocus_distance_m = 1\n[meta]\ndisp_min = " << 0.125 - c.converge
            << "\ndisp_max = " << 1 - c.converge << "\n";
}

class PackFocusTest : public ::testing::TestWithParam<FocusCase> {};

// The range found lies within a quarter pixel of the scene's, at both ends;
// packed with it, Focal Distance 0 makes the near plane sharpest and 10 the
// background, the farthest surface.
TEST_P(PackFocusTest, FocalDistanceSweepsFromNearestToFarthest) {
    const FocusCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.File("scene");
    WriteFocusScene(c, folder);
    const std::string packed = dir.File("scene.lf");
    const ToolResult r = RunTool(PackTool(), {folder, "-o", packed});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(c.configured ? "from parameters.cfg" : "from the estimate"), std::string::npos) << r.out;

    const std::size_t at = r.out.find("Disparity: ");
    double farthest = 0.0, nearest = 0.0;
    ASSERT_TRUE(at != std::string::npos &&
                std::sscanf(r.out.c_str() + at, "Disparity: %lf to %lf", &farthest, &nearest) == 2)
        << r.out;
    EXPECT_NEAR(farthest, 0.125 - c.converge, 0.25) << r.out;
    EXPECT_NEAR(nearest, 1.0 - c.converge, 0.25) << r.out;
    if (!c.render) return;

    constexpr int kNear = 0, kBackground = 3;
    double sharpness[2][2];  // [focus 0, 10][near, background]
    const char* focus[2] = {"0", "10"};
    const std::string size = std::to_string(c.grid.sCount) + "x" + std::to_string(c.grid.tCount);
    for (int f = 0; f < 2; ++f) {
        const std::string still = dir.File(std::string("focus") + focus[f] + ".ppm");
        const ToolResult render = RunTool(
            RenderTool(), {packed, "-o", still, "--size", size, "--seed", "7", "--passes", "128", "--focus", focus[f]});
        ASSERT_EQ(render.exitStatus, 0) << render.err;
        const RgbImage image = ReadPpm(still);
        sharpness[f][0] = LayerSharpness(image, kNear, 4.0, 50);
        sharpness[f][1] = LayerSharpness(image, kBackground, 4.0, 50);
    }
    EXPECT_GT(sharpness[0][0], 1.5 * sharpness[1][0])
        << "near plane: " << sharpness[0][0] << " at focus 0, " << sharpness[1][0] << " at 10";
    EXPECT_GT(sharpness[1][1], 1.5 * sharpness[0][1])
        << "background: " << sharpness[1][1] << " at focus 10, " << sharpness[0][1] << " at 0";
}

// The converged scenes straddle zero, from -0.875 to 0: no focus position of
// an unsheared file could reach the background. The views of 320 pixels are
// reduced for the sweep; the single row has no vertical parallax.
INSTANTIATE_TEST_SUITE_P(Scenes, PackFocusTest,
                         ::testing::Values(FocusCase{"configured_converged", {64, 64, 9, 9}, 1, true, true},
                                           FocusCase{"estimated", {64, 64, 9, 9}, 0, false, true},
                                           FocusCase{"estimated_converged", {64, 64, 9, 9}, 1, false, true},
                                           FocusCase{"estimated_reduced", {320, 256, 5, 5}, 0, false, false},
                                           FocusCase{"estimated_one_row", {96, 64, 7, 1}, 0, false, false}),
                         [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

// Views in which nothing matches from camera to camera.
struct FlatCase {
    const char* name;
    RgbImage (*view)(int camera);
};

void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.name; }

RgbImage Uniform(int) {
    RgbImage image{48, 48, std::vector<Rgb8>(48 * 48, Rgb8{120, 130, 140})};
    return image;
}

// Texture everywhere, but different in every view.
RgbImage Noise(int camera) {
    RgbImage image = Uniform(camera);
    std::mt19937 random(unsigned(camera) + 1u);
    for (Rgb8& p : image.pixels) p = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    return image;
}

class PackFlatTest : public ::testing::TestWithParam<FlatCase> {};

// With nothing to estimate from, the file is still written, with the default
// focus and no shear, and the tool says why.
TEST_P(PackFlatTest, FallsBackToTheDefaultFocusAndSaysSo) {
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            char name[32];
            std::snprintf(name, sizeof name, "/out_%02d_%02d.png", row, column);
            WriteTestPng(folder + name, GetParam().view(row * 5 + column));
        }
    const ToolResult r = RunTool(PackTool(), {folder, "-o", dir.File("flat.lf")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Disparity: from none known (the default)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Shear: 0 pixels"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Note: the estimate found no clear disparity"), std::string::npos) << r.out;
    EXPECT_TRUE(FileExists(dir.File("flat.lf")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, PackFlatTest,
                         ::testing::Values(FlatCase{"uniform", Uniform}, FlatCase{"noise", Noise}),
                         [](const ::testing::TestParamInfo<FlatCase>& info) { return std::string(info.param.name); });

}  // namespace
