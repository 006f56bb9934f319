#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ProgressiveRenderer.h"
#include "res/ViewControls.h"

namespace {

// A still as mirelo-render should make it: the slider positions and check
// states, the view size, the passes and the seed.
struct Still {
    const char* name;
    std::vector<std::string> options;  // what the tool is given besides FILE and -o
    int dof, focus, translateX, translateY, interpolation, depthOfField;
    int width, height, passes;
    std::uint32_t seed;
};

// clang-format off
const Still kStills[] = {
    {"defaults", {"--seed", "5"}, 1, 5, 50, 50, 1, 1, 320, 320, 64, 5},
    {"pinhole_lower_corner",
     {"--size", "9x7", "--passes", "3", "--seed", "11", "--depth-of-field", "off", "--interpolation", "off"},
     1, 5, 50, 50, 0, 0, 9, 7, 3, 11},
    {"wide_aperture_near_focus",
     {"--size", "9x7", "--passes", "5", "--seed", "12", "--dof-size", "10", "--focus", "0", "--translate-x", "0",
      "--translate-y", "100"},
     10, 0, 0, 100, 1, 1, 9, 7, 5, 12},
    {"far_focus_other_corner",
     {"--size=9x7", "--passes=4", "--seed=4294967295", "--focus=10", "--translate-x=100", "--translate-y=0",
      "--interpolation=off"},
     1, 10, 100, 0, 0, 1, 9, 7, 4, 4294967295u},
};
// clang-format on

void PrintTo(const Still& still, std::ostream* os) { *os << still.name; }

// The frame of a direct render with the same settings, row 0 at the bottom.
std::vector<Rgb8> DirectFrame(const CLightField& lf, const Still& still) {
    const std::map<int, int> controls = {
        {IDC_DOF_SLIDER, still.dof},
        {IDC_FOCUS_SLIDER, still.focus},
        {IDC_TRANSLATE_X_SLIDER, still.translateX},
        {IDC_TRANSLATE_Y_SLIDER, still.translateY},
        {IDC_INTERPOLATE_CHECK, still.interpolation},
        {IDC_DOF_CHECK, still.depthOfField},
    };
    const ViewSettings settings = ReadViewSettings([&](int id, unsigned int) { return controls.at(id); });
    ApertureRandom::Seed(still.seed);
    ProgressiveRenderer renderer(still.width, still.height);
    for (int pass = 0; pass < still.passes; ++pass) renderer.RenderPass(lf, settings);
    const ProgressiveRenderer::Frame f = renderer.GetFrame();
    return std::vector<Rgb8>(f.pixels, f.pixels + std::size_t(f.width) * std::size_t(f.height));
}

class RenderOutputTest : public ::testing::TestWithParam<Still> {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        // Small and not square, with a scene that differs top to bottom.
        const ToolResult made = RunTool(SampleTool(), {s_dir->File("lf.lf"), "--cameras", "5x4", "--size", "12x10"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static TempDir* s_dir;
};

TempDir* RenderOutputTest::s_dir = nullptr;

// The PPM and the PNG both hold the direct render's frame, top row first.
TEST_P(RenderOutputTest, WritesTheViewersFrameTopRowFirst) {
    const Still& still = GetParam();
    const std::string lfPath = s_dir->File("lf.lf");
    const std::string ppm = s_dir->File(std::string(still.name) + ".ppm");
    const std::string png = s_dir->File(std::string(still.name) + ".PNG");
    for (const std::string& out : {ppm, png}) {
        std::vector<std::string> args = {lfPath, "-o", out};
        args.insert(args.end(), still.options.begin(), still.options.end());
        const ToolResult r = RunTool(RenderTool(), args);
        ASSERT_EQ(r.exitStatus, 0) << out << "\n" << r.err;
        EXPECT_EQ(r.err, "") << "no progress when stderr is not a terminal";
    }

    // The PPM's header and size.
    const std::string header = "P6\n" + std::to_string(still.width) + " " + std::to_string(still.height) + "\n255\n";
    const std::string bytes = ReadWholeFile(ppm);
    ASSERT_EQ(bytes.size(), header.size() + 3u * still.width * still.height);
    EXPECT_EQ(bytes.substr(0, header.size()), header);

    // Its pixels: image row y is frame row height - 1 - y.
    const CLightField lf(lfPath);
    const std::vector<Rgb8> frame = DirectFrame(lf, still);
    const RgbImage image = ReadPpm(ppm);
    ASSERT_EQ(image.pixels.size(), frame.size());
    const auto frameRow = [&](int row) {
        return std::vector<Rgb8>(frame.begin() + row * still.width, frame.begin() + (row + 1) * still.width);
    };
    ASSERT_NE(frameRow(0), frameRow(still.height - 1)) << "the fixture must tell top from bottom";
    for (int y = 0; y < still.height; ++y)
        for (int x = 0; x < still.width; ++x)
            ASSERT_EQ(image.pixels[std::size_t(y) * still.width + x],
                      frame[std::size_t(still.height - 1 - y) * still.width + x])
                << "image pixel (" << x << ", " << y << ")";

    // The PNG holds the same pixels.
    RgbImage fromPng;
    std::string error;
    ASSERT_TRUE(ReadPng(png, fromPng, error)) << error;
    EXPECT_EQ(fromPng.width, still.width);
    EXPECT_EQ(fromPng.height, still.height);
    EXPECT_TRUE(fromPng.pixels == image.pixels);
}

INSTANTIATE_TEST_SUITE_P(Stills, RenderOutputTest, ::testing::ValuesIn(kStills),
                         [](const ::testing::TestParamInfo<Still>& info) { return std::string(info.param.name); });

// Without --seed the aperture follows the clock, as in the viewer: two runs
// a second or more apart differ.
TEST(RenderSeed, DefaultsToTheTimeInSeconds) {
    TempDir dir;
    ASSERT_EQ(RunTool(SampleTool(), {dir.File("lf.lf"), "--cameras", "5x5", "--size", "16x16"}).exitStatus, 0);
    const std::vector<std::string> common = {dir.File("lf.lf"), "--size", "16x16", "--passes", "1", "--dof-size", "1"};
    auto first = common;
    first.insert(first.end(), {"-o", dir.File("a.ppm")});
    auto second = common;
    second.insert(second.end(), {"-o", dir.File("b.ppm")});

    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(RunTool(RenderTool(), first).exitStatus, 0);
    while (std::time(nullptr) < before + 2) usleep(50000);
    ASSERT_EQ(RunTool(RenderTool(), second).exitStatus, 0);
    EXPECT_NE(ReadWholeFile(dir.File("a.ppm")), ReadWholeFile(dir.File("b.ppm")));
}

// The threads only share the work: any number gives the same image, with
// the aperture on and off, on a view whose rows split into uneven chunks.
TEST(RenderThreads, AnyNumberGivesTheSameImage) {
    TempDir dir;
    ASSERT_EQ(RunTool(SampleTool(), {dir.File("lf.lf"), "--cameras", "5x4", "--size", "24x20"}).exitStatus, 0);
    for (const char* aperture : {"on", "off"}) {
        std::string first;
        for (const char* threads : {"1", "2", "3", ""}) {
            const std::string out = dir.File(std::string("threads") + threads + aperture + ".ppm");
            std::vector<std::string> args = {
                dir.File("lf.lf"),  "-o",    out, "--size", "41x37", "--passes", "6", "--seed", "77", "--dof-size", "3",
                "--depth-of-field", aperture};
            if (*threads) args.insert(args.end(), {"--threads", threads});
            const ToolResult r = RunTool(RenderTool(), args);
            ASSERT_EQ(r.exitStatus, 0) << r.err;
            const std::string image = ReadWholeFile(out);
            if (first.empty()) first = image;
            EXPECT_TRUE(image == first) << "--threads " << (*threads ? threads : "(default)") << ", aperture "
                                        << aperture;
        }
    }
}

}  // namespace
