// mirelo-render --converged: the image a long progressive render approaches,
// and the options it does not go with.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

// Root-mean-square difference over every colour channel of every pixel. It walks a's pixels and
// reads b at the same index, so b needs at least as many pixels. For example, one pixel differing
// by (3, 0, 0) gives sqrt(9 / 3) ≈ 1.73.
double Rms(const RgbImage& a, const RgbImage& b) {
    double sum = 0.0;
    for (std::size_t p = 0; p < a.pixels.size(); ++p) {
        const int d[3] = {a.pixels[p].r - b.pixels[p].r, a.pixels[p].g - b.pixels[p].g, a.pixels[p].b - b.pixels[p].b};
        for (const int x : d) sum += double(x) * x;
    }
    return std::sqrt(sum / (3.0 * double(a.pixels.size())));
}

class RenderConvergedTest : public ::testing::Test {
protected:
    // Each test gets its own 9x9-camera, 40x40 light field. A failed sample run stops the test
    // here.
    void SetUp() override {
        const ToolResult made = RunTool(SampleTool(), {m_dir.File("lf.lf"), "--cameras", "9x9", "--size", "40x40"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }

    // Renders at 24x24 with the given options added after the fixed ones. Failures are only
    // EXPECTs, so the file is still read and later comparisons still report.
    RgbImage Render(const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> args = {m_dir.File("lf.lf"), "-o", m_dir.File(name), "--size", "24x24"};
        args.insert(args.end(), options.begin(), options.end());
        const ToolResult r = RunTool(RenderTool(), args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return ReadPpm(m_dir.File(name));
    }

    // Holds lf.lf and every image that the test renders.
    TempDir m_dir;
};

// Closer to a 16384-pass render than a 1024-pass render is, in both
// interpolation modes, and the same for any number of threads.
TEST_F(RenderConvergedTest, IsAtLeastAsCloseToALongRenderAsAThousandPasses) {
    for (const char* interpolation : {"on", "off"}) {
        SCOPED_TRACE(std::string("interpolation ") + interpolation);
        const std::vector<std::string> settings = {"--dof-size", "3", "--focus", "2", "--interpolation", interpolation};
        // Puts the shared settings first, so the renders of one mode differ only in the options
        // passed.
        auto with = [&](std::vector<std::string> more) {
            more.insert(more.begin(), settings.begin(), settings.end());
            return more;
        };
        const RgbImage converged = Render("converged.ppm", with({"--converged"}));
        // The converged image must not depend on the thread count: one thread must match the
        // default pixel for pixel.
        const RgbImage alone = Render("alone.ppm", with({"--converged", "--threads", "1"}));
        // The long run is the reference that both the converged image and the 1024-pass run are
        // measured against.
        const RgbImage longRun = Render("long.ppm", with({"--passes", "16384", "--seed", "1"}));
        const RgbImage shortRun = Render("short.ppm", with({"--passes", "1024", "--seed", "2"}));
        ASSERT_EQ(converged.pixels.size(), longRun.pixels.size());
        EXPECT_TRUE(alone.pixels == converged.pixels);
        const double convergedRms = Rms(converged, longRun), shortRms = Rms(shortRun, longRun);
        std::printf("interpolation %s: converged vs 16384 passes %.4f, 1024 vs 16384 passes %.4f\n", interpolation,
                    convergedRms, shortRms);
        // A tie with the 1024-pass run passes; only being farther fails.
        EXPECT_LE(convergedRms, shortRms);
    }
}

// Each case must exit with status 2, print its message and write no output. The first two cases
// show that the order of --passes and --converged does not matter.
TEST_F(RenderConvergedTest, TakesNeitherPassesNorASeed) {
    const std::string out = m_dir.File("out.ppm");
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--converged", "--passes", "8"}, "--converged renders no passes"},
        {{"--passes", "8", "--converged"}, "--converged renders no passes"},
        {{"--converged", "--seed", "3"}, "--converged draws no aperture points"},
        {{"--converged=yes"}, "--converged takes no value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {m_dir.File("lf.lf"), "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolResult r = RunTool(RenderTool(), args);
        EXPECT_EQ(r.exitStatus, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << "stderr: " << r.err;
        EXPECT_FALSE(FileExists(out));
    }
}

// The help text goes to stdout and exits 0.
TEST(RenderConvergedHelp, NamesTheOption) {
    const ToolResult r = RunTool(RenderTool(), {"--help"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.out.find("--converged"), std::string::npos) << r.out;
}

}  // namespace
