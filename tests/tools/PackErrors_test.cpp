#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlackPng.h"
#include "PackScene.h"
#include "TestImages.h"
#include "ToolRun.h"

namespace {

const SampleGrid kGrid{16, 12, 3, 3};

std::string Plain(const SampleGrid&, int row, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "out_%02d_%02d", row, column);
    return name;
}

std::string Benchmark(const SampleGrid& grid, int row, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "input_Cam%03d", row * grid.uCount + column);
    return name;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Every view of kGrid as a camera-array JPEG.
void WriteJpegViews(const std::string& folder) {
    for (int row = 0; row < kGrid.vCount; ++row)
        for (int column = 0; column < kGrid.uCount; ++column)
            WriteTestJpeg(folder + "/" + Plain(kGrid, row, column) + ".jpg", SceneView(kGrid, row, column));
}

// Cuts the JPEG at path halfway through its image data, after every table.
void CutJpeg(const std::string& path) {
    const std::string jpeg = ReadWholeFile(path);
    const std::size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos) << path << " has no image data";
    WriteText(path, jpeg.substr(0, scan + (jpeg.size() - scan) / 2));
}

const char kGoodParameters[] =
    "[extrinsics]\nnum_cams_x = 3\nnum_cams_y = 3\nbaseline_mm = 10\n"
    "focus_distance_m = 2\n[meta]\ndisp_min = -1\ndisp_max = 1.5\n";

// Each bad input: how to spoil a good folder, and the file the message must name.
struct BadInput {
    const char* name;
    void (*spoil)(const std::string& folder);
    const char* named;  // in the message, in the folder; "" for the folder itself
    std::vector<std::string> options;
    std::string says = "";  // a piece of the message besides, when it matters
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class PackBadInputTest : public ::testing::TestWithParam<BadInput> {};

// Status 1, a message naming the file, and the existing output untouched.
TEST_P(PackBadInputTest, FailsNamingTheFileAndWritesNothing) {
    const BadInput& c = GetParam();
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    c.spoil(folder);
    const std::string output = dir.File("out.lf");
    WriteText(output, "old content");

    std::vector<std::string> args = {folder, "-o", output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult r = RunTool(PackTool(), args);
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    const std::string named = *c.named != '\0' ? folder + "/" + c.named : folder;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(output), "old content");
    EXPECT_FALSE(FileExists(dir.File("views.lf")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PackBadInputTest,
    ::testing::Values(
        BadInput{"missing_view",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     std::remove((f + "/out_01_02.png").c_str());
                 },
                 "out_01_02.png",
                 {}},
        BadInput{"gap_in_the_grid",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     std::rename((f + "/out_02_02.png").c_str(), (f + "/out_04_02.png").c_str());
                 },
                 "out_02_02.png",
                 {}},
        BadInput{"views_of_different_sizes",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     WriteTestPng(f + "/out_02_01.png", SceneView(SampleGrid{16, 10, 3, 3}, 2, 1));
                 },
                 "out_02_01.png",
                 {}},
        BadInput{"undecodable_image",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     WriteText(f + "/out_01_01.png", "not a PNG at all");
                 },
                 "out_01_01.png",
                 {}},
        BadInput{"truncated_image",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     const std::string png = ReadWholeFile(f + "/out_00_01.png");
                     WriteText(f + "/out_00_01.png", png.substr(0, png.size() / 2));
                 },
                 "out_00_01.png",
                 {}},
        // The JPEG decoder reads a cut file to its end and only warns.
        BadInput{"truncated_jpeg",
                 [](const std::string& f) {
                     WriteJpegViews(f);
                     CutJpeg(f + "/out_01_02.jpg");
                 },
                 "out_01_02.jpg",
                 {},
                 "cannot decode"},
        // A view whose samples could never fit a light field is refused by
        // the size it declares, before memory goes to decoding it, whatever
        // size it would be resampled to.
        BadInput{"view_declaring_too_many_pixels",
                 [](const std::string& f) {
                     for (int row = 0; row < 3; ++row)
                         for (int column = 0; column < 3; ++column)
                             ASSERT_TRUE(WriteBlackPng(f + "/" + Plain(kGrid, row, column) + ".png", 30000, 30000, 1));
                 },
                 "out_0",
                 {"--size", "16x12"},
                 "declares 30000 x 30000 pixels"},
        // A number past the int range must not wrap round to a place of the grid.
        BadInput{"column_number_past_the_int_range",
                 [](const std::string& f) {
                     WriteTestPng(f + "/out_01_0888888888888888888888888888888888888801.png", SceneView(kGrid, 0, 0));
                 },
                 "out_01_0888888888888888888888888888888888888801.png",
                 {}},
        BadInput{"row_number_wrapping_to_zero",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Plain);
                     WriteTestPng(f + "/out_4294967296_01.png", SceneView(kGrid, 0, 1));
                 },
                 "out_4294967296_01.png",
                 {}},
        BadInput{"empty_folder", [](const std::string&) {}, "", {}},
        BadInput{
            "grid_mismatch", [](const std::string& f) { WriteSceneViews(kGrid, f, Plain); }, "", {"--grid", "4x3"}},
        BadInput{"malformed_parameters",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     WriteText(f + "/parameters.cfg", std::string(kGoodParameters) + "this line has no equals\n");
                 },
                 "parameters.cfg",
                 {}},
        BadInput{"parameters_without_disp_max",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     std::string text = kGoodParameters;
                     text.erase(text.find("disp_max"));
                     WriteText(f + "/parameters.cfg", text);
                 },
                 "parameters.cfg",
                 {}},
        BadInput{"parameters_not_a_number",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     std::string text = kGoodParameters;
                     text.replace(text.find("num_cams_y = 3"), 14, "num_cams_y = three");
                     WriteText(f + "/parameters.cfg", text);
                 },
                 "parameters.cfg",
                 {}},
        // Shears and header floats of infinity would make a file of nothing.
        BadInput{"parameters_disparity_beyond_the_views",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     std::string text = kGoodParameters;
                     text.replace(text.find("disp_min = -1"), 13, "disp_min = -1e308");
                     text.replace(text.find("disp_max = 1.5"), 14, "disp_max = 1e308");
                     WriteText(f + "/parameters.cfg", text);
                 },
                 "parameters.cfg",
                 {}},
        // 16 pixels wide, one step to the outer views: a shear of (17 - 0) / 3
        // is within, but Focal Distance 0 would focus 4/3 x 17.
        BadInput{"parameters_disparity_wider_than_the_views",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     std::string text = kGoodParameters;
                     text.replace(text.find("disp_min = -1"), 13, "disp_min = 0");
                     text.replace(text.find("disp_max = 1.5"), 14, "disp_max = 17");
                     WriteText(f + "/parameters.cfg", text);
                 },
                 "parameters.cfg",
                 {}},
        BadInput{"parameters_larger_than_a_megabyte",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     WriteText(f + "/parameters.cfg", kGoodParameters + std::string(1 << 20, '#'));
                 },
                 "parameters.cfg",
                 {}},
        BadInput{"benchmark_view_missing",
                 [](const std::string& f) {
                     WriteSceneViews(kGrid, f, Benchmark);
                     WriteText(f + "/parameters.cfg", kGoodParameters);
                     std::remove((f + "/input_Cam004.png").c_str());
                 },
                 "input_Cam004.png",
                 {}},
        BadInput{"crop_outside_the_views",
                 [](const std::string& f) { WriteSceneViews(kGrid, f, Plain); },
                 "out_00_00.png",
                 {"--crop", "8,0,9,4"}},
        // 3 x 3 views of 16384 x 16384 would be 7 GB; refused before decoding.
        BadInput{"too_large",
                 [](const std::string& f) { WriteSceneViews(kGrid, f, Plain); },
                 "",
                 {"--size", "16384x16384"}}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// The size limit says which size would fit.
TEST(PackLimits, TooLargeSuggestsASizeThatFits) {
    TempDir dir;
    WriteSceneViews(kGrid, dir.File(""), Plain);
    const ToolResult r = RunTool(PackTool(), {dir.File(""), "-o", dir.File("out.lf"), "--size", "16000x12000"});
    ASSERT_EQ(r.exitStatus, 1);
    const std::size_t at = r.err.find("--size ");
    ASSERT_NE(at, std::string::npos) << r.err;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "--size %dx%d", &width, &height), 2) << r.err;
    const long long bytes = 3LL * width * height * 9;
    EXPECT_LE(bytes, 2147483647LL);
    EXPECT_GT(3LL * (width + 1) * (height + 1) * 9, 2147483647LL) << "a larger size would fit too";
    EXPECT_NEAR(double(width) / height, 16000.0 / 12000.0, 0.01);
}

// A parameter file of many megabytes of keys, under limits on the address
// space from tight to roomy: refused for its size, never a crash from the
// memory its keys would take. Each run has a watchdog.
TEST(PackLimits, HugeParametersFileUnderMemoryLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits leave";
#endif
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    WriteSceneViews(kGrid, folder, Benchmark);
    {
        std::ofstream cfg(folder + "/parameters.cfg");
        cfg << kGoodParameters << "[keys]\n";
        char line[32];
        for (int i = 0; i < 1 << 20; ++i) {
            std::snprintf(line, sizeof line, "key%07d = %d\n", i, i);
            cfg << line;
        }
    }
    for (const char* limit : {"150000000", "300000000", "1000000000"}) {
        const std::string output = dir.File("out.lf");
        const ToolResult r = RunTool("/usr/bin/timeout", {"60", "/usr/bin/prlimit", std::string("--as=") + limit,
                                                          PackTool(), folder, "-o", output});
        EXPECT_EQ(r.exitStatus, 1) << "limit " << limit << ": " << r.err;
        EXPECT_NE(r.err.find(folder + "/parameters.cfg is larger than"), std::string::npos)
            << "limit " << limit << ": " << r.err;
        EXPECT_FALSE(FileExists(output)) << "limit " << limit;
    }
}

// The disparity range may not move the views by more than their size; from
// the command line that is a usage error, and nothing is written.
TEST(PackOptions, DisparityBeyondTheViewsIsStatusTwo) {
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    WriteSceneViews(kGrid, folder, Plain);
    const std::string output = dir.File("out.lf");
    const struct {
        const char* range;
        int status;
    } cases[] = {
        // Views of 16 x 12 pixels, one camera step from the centre to the edge.
        {"-1e308:1e308", 2}, {"1e300:1e300", 2}, {"0:17", 2},  // the nearest moves the outer views 17 pixels
        {"-13:-13", 2},                                        // 13 pixels down, a view is 12 high
        {"-3:9", 2},                                           // Focal Distance 0 would focus 16
        {"-12:-12", 0},      {"-2:5", 0},        {"0:4", 0},
    };
    for (const auto& c : cases) {
        std::remove(output.c_str());
        const ToolResult r = RunTool(PackTool(), {folder, "-o", output, "--disparity", c.range});
        EXPECT_EQ(r.exitStatus, c.status) << c.range << ": " << r.out << r.err;
        EXPECT_EQ(FileExists(output), c.status == 0) << c.range;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("mirelo-pack: --disparity: "), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("Shear"), std::string::npos) << r.out;
        }
    }
}

// Option errors are status 2, as mirelo-render's are.
TEST(PackOptions, MistakesAreStatusTwo) {
    const std::vector<std::vector<std::string>> mistakes = {
        {"in", "-o", "out.lf", "--bogus"},          {"in", "-o", "out.lf", "--disparity", "2:1"},
        {"in", "-o", "out.lf", "--disparity", "x"}, {"in", "-o", "out.lf", "--crop", "1,2,3"},
        {"in", "-o", "out.lf", "--layout", "odd"},  {"in"},
        {"in", "-o", "out.lf", "--lenslet", "1"},   {"--unpack", "a.lf"},
        {"in", "-o", "out.lf", "--force"},          {"--unpack", "a.lf", "-o", "d", "--force=yes"},
        {"in", "-o", "out.lf", "--serpentine"},     {"in", "-o", "out.lf", "--mosaic", "2x2", "--serpentine"},
        {"in", "-o", "out.lf", "--threads", "0"},   {"in", "-o", "out.lf", "--axes", "vuyxx"},
        {"in", "-o", "out.lf", "--dataset="},
    };
    for (const auto& args : mistakes) {
        const ToolResult r = RunTool(PackTool(), args);
        EXPECT_EQ(r.exitStatus, 2) << args.back() << ": " << r.err;
        EXPECT_NE(r.err.find("mirelo-pack: "), std::string::npos);
    }
}

}  // namespace
