// mirelo-render's slider positions between the viewer's steps, and its focus
// by disparity.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "StillRender.h"
#include "ToolRun.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "res/ViewControls.h"

namespace {

std::string Exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Rounded(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Sets the six floats of a light field file's header, in file order
// (little-endian float32 from byte 16).
void SetHeaderFloats(const std::string& path, const float (&floats)[6]) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file);
    for (int i = 0; i < 6; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &floats[i], 4);
        const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                               char(bits >> 24)};
        file.seekp(16 + 4 * i);
        file.write(bytes, 4);
    }
    ASSERT_TRUE(file.flush());
}

class RenderRealPositionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"sample.lf", "unusual.lf"}) {
            const ToolResult made = RunTool(SampleTool(), {m_dir.File(name), "--cameras", "9x7", "--size", "40x32"});
            ASSERT_EQ(made.exitStatus, 0) << made.err;
        }
        // Every focus float away from 1, so that the disparity's conversion
        // goes through all of them.
        SetHeaderFloats(m_dir.File("unusual.lf"), {1.5f, 0.8f, 0.5f, 0.75f, -5.0f, 5.5f});
    }

    // The image mirelo-render writes with options, or an empty one (and a
    // failure) when it fails.
    std::vector<unsigned char> Render(const std::string& file, const std::vector<std::string>& options,
                                      const std::vector<std::string>& environment = {}) {
        const std::string out = m_dir.File("out.ppm");
        std::remove(out.c_str());
        std::vector<std::string> args = environment;
        args.push_back(RenderTool());
        for (const std::string& a :
             {m_dir.File(file), std::string("-o"), out, std::string("--size"), std::string("20x16")})
            args.push_back(a);
        args.insert(args.end(), options.begin(), options.end());
        const ToolResult r = RunTool("/usr/bin/env", args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::ifstream in(out, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    // The two ways to render: passes with a fixed seed, and converged.
    static std::vector<std::vector<std::string>> Paths() {
        return {{"--passes", "6", "--seed", "11"}, {"--converged"}};
    }

    static std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    TempDir m_dir;
};

}  // namespace

// At whole positions the tools' settings are the viewer's, read from its
// controls, for every slider's whole range and both check boxes.
TEST(SettingsAtPositions, WholePositionsGiveWhatTheControlsGive) {
    const int translates[] = {0, 1, 37, 50, 51, 99, 100};
    for (int dof = 1; dof <= 10; ++dof)
        for (int focus = 0; focus <= 10; ++focus)
            for (const int x : translates)
                for (const int checks : {0, 1, 2, 3}) {
                    const int y = 100 - x;
                    ControlPositions positions;
                    positions.depthOfField = dof;
                    positions.focalDistance = focus;
                    positions.translateX = x;
                    positions.translateY = y;
                    positions.interpolation = (checks & 1) != 0;
                    positions.depthOfFieldOn = (checks & 2) != 0;
                    const ViewSettings read = ReadViewSettings([&](int id, unsigned message) -> std::intptr_t {
                        if (message == BM_GETCHECK) return id == IDC_INTERPOLATE_CHECK ? checks & 1 : checks >> 1;
                        return id == IDC_DOF_SLIDER           ? dof
                               : id == IDC_FOCUS_SLIDER       ? focus
                               : id == IDC_TRANSLATE_X_SLIDER ? x
                                                              : y;
                    });
                    const ViewSettings mapped = SettingsAtPositions(positions);
                    ASSERT_TRUE(mapped == read) << dof << " " << focus << " " << x << " " << checks;
                    ASSERT_EQ(std::memcmp(&mapped, &read, sizeof read), 0) << "the same bits, -0 and +0 apart";
                }
}

// Real positions reach the renderer on both paths: a whole number written
// as a real is that position, and a position between two steps is neither.
TEST_F(RenderRealPositionsTest, PositionsBetweenTheStepsRenderOnBothPaths) {
    for (const std::vector<std::string>& path : Paths()) {
        SCOPED_TRACE(path[0]);
        const auto render = [&](const std::vector<std::string>& options) {
            return Render("sample.lf", With(path, options));
        };
        const auto whole = render({"--focus", "3", "--dof-size", "2", "--translate-x", "40", "--translate-y", "55"});
        EXPECT_EQ(whole,
                  render({"--focus", "3.0", "--dof-size=2e0", "--translate-x", "+40.000", "--translate-y", "0.55e2"}));
        const auto between =
            render({"--focus", "2.5", "--dof-size", "2", "--translate-x", "40", "--translate-y", "55"});
        EXPECT_NE(between, whole);
        EXPECT_NE(between, render({"--focus", "2", "--dof-size", "2", "--translate-x", "40", "--translate-y", "55"}));
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--dof-size", "2.5"}, {"--translate-x", "40.5"}, {"--translate-y", "54.75"}}) {
            EXPECT_NE(render(options), render({})) << options[0];
        }
        // The ends of the ranges are positions too.
        EXPECT_FALSE(render({"--focus", "10.0", "--dof-size", "10.0", "--translate-x", "0.0"}).empty());
        // A decimal point in a locale whose decimal sign is a comma.
        EXPECT_EQ(
            Render("sample.lf",
                   With(path, {"--focus", "2.5", "--dof-size", "2", "--translate-x", "40", "--translate-y", "55"}),
                   {"LC_ALL=de_DE.UTF-8"}),
            between);
    }
}

// --focus-disparity D renders exactly what --focus P does, P being the
// position the focus model gives for D in the file's header, for the
// sample's header and for one with every focus float changed, on both
// paths. The disparities mirelo-pack prints for Focal Distance 0 and 10,
// rounded to six digits, count as those ends.
TEST_F(RenderRealPositionsTest, FocusByDisparityIsFocusAtTheModelsPosition) {
    for (const char* file : {"sample.lf", "unusual.lf"}) {
        const CLightField lf(m_dir.File(file));
        ASSERT_GT(lf.sampleCount, 0);
        const FocusTerms terms = FocusTermsOf(lf);
        for (const std::vector<std::string>& path : Paths()) {
            for (const double p : {0.0, 1.7, 5.0, 8.25, 10.0}) {
                const double d = InFocusDisparityAtPosition(terms, p);
                const double position = PositionOfDisparity(terms, d);
                SCOPED_TRACE(std::string(file) + " " + path[0] + " disparity " + Exact(d));
                const auto byDisparity = Render(file, With(path, {"--dof-size", "3", "--focus-disparity", Exact(d)}));
                EXPECT_FALSE(byDisparity.empty());
                EXPECT_EQ(byDisparity, Render(file, With(path, {"--dof-size", "3", "--focus", Exact(position)})));
            }
            for (const double end : {kFocusPositionMin, kFocusPositionMax}) {
                const std::string printed = Rounded(InFocusDisparityAtPosition(terms, end));
                SCOPED_TRACE(std::string(file) + " " + path[0] + " disparity " + printed);
                EXPECT_EQ(Render(file, With(path, {"--dof-size", "3", "--focus-disparity", printed})),
                          Render(file, With(path, {"--dof-size", "3", "--focus", Exact(end)})));
            }
        }
    }
}

// The focus range mirelo-pack prints, six digits of the disparities that
// Focal Distance 0 and 10 focus, is what --focus-disparity takes for those
// ends, for views resampled to another width than height.
TEST_F(RenderRealPositionsTest, ThePrintedFocusRangeOfAPackedFileFocusesItsEnds) {
    const std::string folder = m_dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    WriteSceneViews(SampleGrid{48, 32, 5, 5}, folder, [](const SampleGrid&, int row, int column) {
        char name[32];
        std::snprintf(name, sizeof name, "out_%02d_%02d", row, column);
        return std::string(name);
    });
    const ToolResult packed =
        RunTool(PackTool(), {folder, "-o", m_dir.File("packed.lf"), "--disparity", "0.125:1", "--size", "32x32"});
    ASSERT_EQ(packed.exitStatus, 0) << packed.err;
    double nearest = 0.0, farthest = 0.0;
    const std::size_t at = packed.out.find("Focus range: ");
    ASSERT_NE(at, std::string::npos) << packed.out;
    ASSERT_EQ(std::sscanf(packed.out.c_str() + at,
                          "Focus range: Focal Distance 0 focuses disparity %lf, 10 focuses %lf", &nearest, &farthest),
              2)
        << packed.out;
    const std::string line = packed.out.substr(at, packed.out.find('\n', at) - at);
    for (const std::vector<std::string>& path : Paths()) {
        SCOPED_TRACE(path[0] + ", " + line);
        const auto nearText = Rounded(nearest), farText = Rounded(farthest);
        EXPECT_EQ(Render("packed.lf", With(path, {"--focus-disparity", nearText})),
                  Render("packed.lf", With(path, {"--focus", "0"})));
        EXPECT_EQ(Render("packed.lf", With(path, {"--focus-disparity", farText})),
                  Render("packed.lf", With(path, {"--focus", "10"})));
    }
}
