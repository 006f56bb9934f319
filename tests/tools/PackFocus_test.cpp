#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A layer's box in pixels, grown by grow.
struct Box {
    double x0, x1, y0, y1;
    bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Box BoxOf(const SampleLayer& layer, const RgbImage& image, double grow) {
    const double left = layer.left < -1.0 ? -0.5 : layer.left;
    const double right = layer.right > 1.0 ? 0.5 : layer.right;
    const double bottom = layer.bottom < -1.0 ? -0.5 : layer.bottom;
    const double top = layer.top > 1.0 ? 0.5 : layer.top;
    return Box{(left + 0.5) * image.width - grow, (right + 0.5) * image.width + grow, (0.5 - top) * image.height - grow,
               (0.5 - bottom) * image.height + grow};
}

// Mean squared neighbour difference over what of a layer no nearer layer
// covers, margin pixels from every edge.
double Sharpness(const RgbImage& image, int layer, double margin) {
    const auto& layers = SampleLayers();
    const Box inside = BoxOf(layers[layer], image, -margin);
    double energy = 0.0;
    long count = 0;
    for (int y = 0; y + 1 < image.height; ++y)
        for (int x = 0; x + 1 < image.width; ++x) {
            bool visible = inside.Contains(x, y);
            for (int nearer = 0; nearer < layer && visible; ++nearer)
                visible = !BoxOf(layers[nearer], image, margin).Contains(x, y);
            if (!visible) continue;
            const Rgb8& p = image.pixels[std::size_t(y) * image.width + x];
            const Rgb8& right = image.pixels[std::size_t(y) * image.width + x + 1];
            const Rgb8& below = image.pixels[std::size_t(y + 1) * image.width + x];
            for (int c = 0; c < 3; ++c) {
                const double dx = double((&right.r)[c]) - double((&p.r)[c]);
                const double dy = double((&below.r)[c]) - double((&p.r)[c]);
                energy += dx * dx + dy * dy;
            }
            ++count;
        }
    EXPECT_GT(count, 50) << layers[layer].name << " has too little area to measure";
    return count > 0 ? energy / count : 0.0;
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
        sharpness[f][0] = Sharpness(image, kNear, 4.0);
        sharpness[f][1] = Sharpness(image, kBackground, 4.0);
    }
    EXPECT_GT(sharpness[0][0], 1.5 * sharpness[1][0])
        << "near plane: " << sharpness[0][0] << " at focus 0, " << sharpness[1][0] << " at 10";
    EXPECT_GT(sharpness[1][1], 1.5 * sharpness[0][1])
        << "background: " << sharpness[1][1] << " at focus 10, " << sharpness[0][1] << " at 0";
}

}  // namespace
