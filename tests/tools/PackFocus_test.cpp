#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LayerSharpness.h"
#include "PackScene.h"
#include "ToolRun.h"

namespace {

// The sample's scene as a benchmark folder whose disparities run from -0.875
// (the background) to 0 (the near plane): every view is moved by one pixel
// per camera step with its camera, as if the cameras converged on the near
// plane. No focus position of an unsheared file could reach the background.
const SampleGrid kGrid{64, 64, 9, 9};

RgbImage ConvergedView(int row, int column) {
    const RgbImage view = SceneView(kGrid, row, column);
    const int dx = column - (kGrid.uCount - 1) / 2;  // camera offset, right
    const int dy = (kGrid.vCount - 1) / 2 - row;     // camera offset, up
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

// Packed with the range of parameters.cfg, Focal Distance 0 makes the near
// plane sharpest and 10 the background, the farthest surface.
TEST(PackFocus, FocalDistanceSweepsFromNearestToFarthest) {
    TempDir dir;
    const std::string folder = dir.File("scene");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    for (int row = 0; row < kGrid.vCount; ++row)
        for (int column = 0; column < kGrid.uCount; ++column) {
            char name[32];
            std::snprintf(name, sizeof name, "/input_Cam%03d.png", row * kGrid.uCount + column);
            WriteTestPng(folder + name, ConvergedView(row, column));
        }
    std::ofstream(folder + "/parameters.cfg") << "[extrinsics]\nnum_cams_x = 9\nnum_cams_y = 9\nbaseline_mm = 5\n"
                                                 "focus_distance_m = 1\n[meta]\ndisp_min = -0.875\ndisp_max = 0\n";
    const std::string packed = dir.File("scene.lf");
    const ToolResult r = RunTool(PackTool(), {folder, "-o", packed});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("from parameters.cfg"), std::string::npos) << r.out;

    constexpr int kNear = 0, kBackground = 3;
    double sharpness[2][2];  // [focus 0, 10][near, background]
    const char* focus[2] = {"0", "10"};
    for (int f = 0; f < 2; ++f) {
        const std::string still = dir.File(std::string("focus") + focus[f] + ".ppm");
        const ToolResult render = RunTool(RenderTool(), {packed, "-o", still, "--size", "64x64", "--seed", "7",
                                                         "--passes", "128", "--focus", focus[f]});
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

}  // namespace
