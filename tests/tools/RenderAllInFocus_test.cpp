// mirelo-render --all-in-focus on the sample scene, with the disparity map
// it measures itself: every plane as sharp as the converged still focused
// on it, and the options it does not go with.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LayerSharpness.h"
#include "SampleScene.h"
#include "ToolRun.h"

namespace {

constexpr int kSize = 96;  // the light field's views and the renders

class RenderAllInFocusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const std::string size = std::to_string(kSize) + "x" + std::to_string(kSize);
        const ToolResult made = RunTool(SampleTool(), {s_dir->File("lf.lf"), "--cameras", "9x9", "--size", size});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static RgbImage Render(const std::string& name, std::vector<std::string> options) {
        const std::vector<std::string> common = {s_dir->File("lf.lf"), "-o", s_dir->File(name), "--size",
                                                 std::to_string(kSize) + "x" + std::to_string(kSize)};
        options.insert(options.begin(), common.begin(), common.end());
        const ToolResult r = RunTool(RenderTool(), options);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress when stderr is not a terminal";
        return ReadPpm(s_dir->File(name));
    }

    static TempDir* s_dir;
};

TempDir* RenderAllInFocusTest::s_dir = nullptr;

// Whether pixel (x, y) of a kSize view lies on layer, margin pixels or more
// from its edges and from every nearer layer's.
bool OnLayer(int layer, int x, int y, double margin) {
    const auto& layers = SampleLayers();
    const auto within = [&](const SampleLayer& l, double grow) {
        const double left = std::max(-0.5, double(l.left)), right = std::min(0.5, double(l.right));
        const double bottom = std::max(-0.5, double(l.bottom)), top = std::min(0.5, double(l.top));
        return x >= (left + 0.5) * kSize - grow && x < (right + 0.5) * kSize + grow &&
               y >= (0.5 - top) * kSize - grow && y < (0.5 - bottom) * kSize + grow;
    };
    if (!within(layers[layer], -margin)) return false;
    for (int nearer = 0; nearer < layer; ++nearer)
        if (within(layers[nearer], margin)) return false;
    return true;
}

// The mean squared difference between neighbouring pixels over the view.
double GradientEnergy(const RgbImage& image) {
    double energy = 0.0;
    for (int y = 0; y + 1 < image.height; ++y)
        for (int x = 0; x + 1 < image.width; ++x) {
            const Rgb8* p = &image.pixels[std::size_t(y) * image.width + x];
            const Rgb8* right = p + 1;
            const Rgb8* below = p + image.width;
            for (int c = 0; c < 3; ++c) {
                const double dx = double((&right->r)[c]) - (&p->r)[c], dy = double((&below->r)[c]) - (&p->r)[c];
                energy += dx * dx + dy * dy;
            }
        }
    return energy / (double(image.width - 1) * (image.height - 1));
}

// Inside each plane the image is the converged still focused on that plane,
// within a grey level or two (the measured map is not exact); every plane is
// as sharp as there, and the whole view sharper than at any single focus.
TEST_F(RenderAllInFocusTest, EachPlaneIsItsStillInFocusAndTheWholeIsSharper) {
    for (const char* dof : {"1", "2.5"}) {
        SCOPED_TRACE(std::string("Depth of Field ") + dof);
        const RgbImage sharp = Render("sharp.ppm", {"--all-in-focus", "--dof-size", dof});
        ASSERT_EQ(sharp.width, kSize);
        const double energy = GradientEnergy(sharp);
        for (int layer = 0; layer < kSampleLayerCount; ++layer) {
            const SampleLayer& plane = SampleLayers()[layer];
            SCOPED_TRACE(plane.name);
            // The background lies beyond the farthest focus of the slider,
            // which the all-in-focus image is not held to.
            const bool inReach = plane.disparity >= 0.25f;
            const RgbImage still =
                Render("still.ppm", {"--converged", "--dof-size", dof, inReach ? "--focus-disparity" : "--focus",
                                     inReach ? std::to_string(plane.disparity) : std::string("10")});
            double sum = 0.0;
            long count = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    if (!OnLayer(layer, x, y, 4.0)) continue;
                    const Rgb8 a = sharp.pixels[std::size_t(y) * kSize + x],
                               b = still.pixels[std::size_t(y) * kSize + x];
                    sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                    count += 3;
                }
            ASSERT_GT(count, 300) << "the fixture must leave the plane an inside";
            const double mean = sum / double(count);
            const double sharpness = LayerSharpness(sharp, layer, 4.0, 100);
            const double stillSharpness = LayerSharpness(still, layer, 4.0, 100);
            std::printf(
                "Depth of Field %s, %s: %.3f levels from the still in focus there on average; sharpness "
                "%.1f against %.1f; the view's gradient energy %.1f against %.1f\n",
                dof, plane.name, mean, sharpness, stillSharpness, energy, GradientEnergy(still));
            if (inReach) {
                EXPECT_LT(mean, 1.0);
                EXPECT_GT(sharpness, 0.95 * stillSharpness);
            } else {
                EXPECT_GT(sharpness, stillSharpness);
            }
            EXPECT_GT(energy, 1.1 * GradientEnergy(still));
        }
        for (const char* focus : {"0", "5", "10"}) {
            EXPECT_GT(energy,
                      1.1 * GradientEnergy(Render("still.ppm", {"--converged", "--dof-size", dof, "--focus", focus})))
                << "Focal Distance " << focus;
        }
    }
}

// The options that set the focus, passes or the pinhole, another export,
// or an output that is no image are refused before any work, and nothing
// is written.
TEST_F(RenderAllInFocusTest, RefusesOptionsItDoesNotGoWith) {
    const struct {
        std::vector<std::string> options;
        const char* output;
        const char* says;
    } cases[] = {
        {{"--focus", "3"}, "out.png", "--all-in-focus focuses each pixel at its own disparity"},
        {{"--focus-disparity", "0.5"}, "out.png", "leave out --focus and --focus-disparity"},
        {{"--passes", "8"}, "out.png", "--all-in-focus renders converged frames"},
        {{"--seed", "8"}, "out.png", "leave out --passes and --seed"},
        {{"--depth-of-field", "off"}, "out.png", "--all-in-focus averages over the aperture"},
        {{"--focal-stack", "3"}, "stack", "--all-in-focus goes alone"},
        {{"--disparity-map"}, "out.png", "--all-in-focus goes alone"},
        {{"--epi", "row=3"}, "out.png", "--all-in-focus goes alone"},
        {{"--animate", "focus"}, "out.gif", "--all-in-focus goes alone"},
        {{"--colormap"}, "out.png", "--colormap needs --disparity-map"},
        {{"--frames", "3"}, "out.png", "--frames"},
        {{}, "out.pfm", "must end in .png or .ppm"},
        {{"--size", "0x4"}, "out.png", "--size"},
        {{"--dof-size", "11"}, "out.png", "--dof-size"},
        {{"--translate-x", "-1"}, "out.png", "--translate-x"},
        {{"--threads", "0"}, "out.png", "--threads"},
        {{"=yes"}, "out.png", "--all-in-focus takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        TempDir out;
        std::vector<std::string> args = {s_dir->File("lf.lf"), "-o", out.File(c.output)};
        if (!c.options.empty() && c.options[0] == "=yes") {
            args.push_back("--all-in-focus=yes");
        } else {
            args.push_back("--all-in-focus");
            args.insert(args.end(), c.options.begin(), c.options.end());
        }
        const ToolResult r = RunTool(RenderTool(), args);
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << "stderr: " << r.err;
        EXPECT_EQ(Listing(out.File("")), std::vector<std::string>{});
    }
}

// A light field with no parallax to measure, or one that cannot be read,
// gives status 1 with the reason and no file.
TEST_F(RenderAllInFocusTest, WithoutAMapWritesNothing) {
    TempDir dir;
    // One camera of 16 x 16 samples, with the sample's focus terms.
    const std::string one = dir.File("one.lf");
    const std::int32_t counts[4] = {16, 16, 1, 1};
    const float terms[6] = {1.0f, 0.5f, 1.0f, 1.0f, -15.0f, 15.0f};
    std::string bytes(reinterpret_cast<const char*>(counts), sizeof counts);
    bytes.append(reinterpret_cast<const char*>(terms), sizeof terms);
    for (int p = 0; p < 16 * 16 * 3; ++p) bytes.push_back(char(p * 7));
    std::FILE* f = std::fopen(one.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const struct {
        std::string input;
        const char* says;
    } cases[] = {
        {one, "no disparity map to focus by"},
        {dir.File("missing.lf"), "missing.lf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::vector<std::string> before = Listing(dir.File(""));
        const ToolResult r = RunTool(RenderTool(), {c.input, "--all-in-focus", "-o", dir.File("out.png")});
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << "stderr: " << r.err;
        EXPECT_EQ(Listing(dir.File("")), before);
    }
}

}  // namespace
