#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "PackScene.h"
#include "ToolRun.h"
#include "lightfield/LightFieldWriter.h"

namespace {

// A small grid of the sample's scene: packed without a shear and with the
// sample's own range, every layout must give mirelo-sample's file byte for
// byte, which shows the views in their places, upright and the right way round.
const SampleGrid kGrid{40, 32, 5, 5};

std::string Plain(const SampleGrid&, int row, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "out_%02d_%02d", row, column);
    return name;
}

// Camera positions in (Y, X) order with a trailing "_", X rising along a row.
std::string Positioned(const SampleGrid&, int row, int column) {
    char name[64];
    std::snprintf(name, sizeof name, "out_%02d_%02d_%.3f_%.3f_", row, column, 100.0 + 2.5 * row, -40.0 + 2.5 * column);
    return name;
}

// X falls as the column grows, so column 00 holds the rightmost camera.
std::string XFalling(const SampleGrid& grid, int row, int column) {
    char name[64];
    const int named = grid.uCount - 1 - column;
    std::snprintf(name, sizeof name, "out_%02d_%02d_%.3f_%.3f", row, named, 3.0 * row, -3.0 * named);
    return name;
}

// Y falls as the row grows, so row 00 holds the bottom camera.
std::string YFalling(const SampleGrid& grid, int row, int column) {
    char name[64];
    const int named = grid.vCount - 1 - row;
    std::snprintf(name, sizeof name, "out_%02d_%02d_%.3f_%.3f", named, column, -1.0 * named, 1.0 * column);
    return name;
}

// Natural order: v2 comes before v10, so a name sort would scramble them.
std::string Numbered(const SampleGrid& grid, int row, int column) {
    return "view" + std::to_string(row * grid.uCount + column + 1);
}

// Numbered down the columns, for --transpose.
std::string NumberedByColumn(const SampleGrid& grid, int row, int column) {
    return "v" + std::to_string(column * grid.vCount + row);
}

std::string Benchmark(const SampleGrid& grid, int row, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "input_Cam%03d", row * grid.uCount + column);
    return name;
}

struct LayoutCase {
    const char* name;
    std::string (*fileName)(const SampleGrid&, int, int);  // null: one image
    std::vector<std::string> options;
    const char* layoutFound;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PackLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PackLayoutTest, GivesTheSampleFile) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    const std::string sample = dir.File("sample.lf");
    ASSERT_EQ(RunTool(SampleTool(), {sample, "--cameras", "5x5", "--size", "40x32"}).exitStatus, 0);

    std::string input = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {input}).exitStatus, 0);
    if (c.fileName != nullptr) {
        WriteSceneViews(kGrid, input, c.fileName);
    } else if (std::string(c.name) == "mosaic") {
        input = dir.File("mosaic.png");
        WriteTestPng(input, SceneMosaic(kGrid));
    } else {
        input = dir.File("lenslet.png");
        WriteTestPng(input, SceneLenslet(kGrid));
    }
    if (std::string(c.name) == "benchmark") {
        std::ofstream cfg(input + "/parameters.cfg");
        cfg << "[intrinsics]\nfocal_length_mm = 100\n\n[extrinsics]\nnum_cams_x = 5\nnum_cams_y = 5\n"
               "baseline_mm = 10\nfocus_distance_m = 3.5\n\n[meta]\ndisp_min = 0.125\ndisp_max = 1\n";
    }

    std::vector<std::string> args = {input, "-o", dir.File("packed.lf")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult r = RunTool(PackTool(), args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("Layout: ") + c.layoutFound), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Grid: 5 x 5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("View size: 40 x 32"), std::string::npos) << r.out;
    EXPECT_TRUE(ReadWholeFile(dir.File("packed.lf")) == ReadWholeFile(sample))
        << c.name << ": the packed file differs from the sample's";
}

const std::vector<std::string> kSampleRange = {"--disparity", "0.125:1", "--no-shear"};

std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PackLayoutTest,
    ::testing::Values(LayoutCase{"camera_array_plain", Plain, kSampleRange, "camera-array"},
                      LayoutCase{"camera_array_positioned", Positioned, kSampleRange, "camera-array"},
                      LayoutCase{"camera_array_x_falling", XFalling, kSampleRange, "camera-array"},
                      LayoutCase{"camera_array_y_falling", YFalling, kSampleRange, "camera-array"},
                      LayoutCase{"grid_natural_order", Numbered, With(kSampleRange, {"--grid", "5x5"}), "grid"},
                      LayoutCase{"grid_transposed", NumberedByColumn,
                                 With(kSampleRange, {"--grid", "5x5", "--transpose"}), "grid"},
                      LayoutCase{"benchmark", Benchmark, {"--no-shear"}, "benchmark"},
                      LayoutCase{"mosaic", nullptr, With(kSampleRange, {"--mosaic", "5x5"}), "mosaic"},
                      LayoutCase{"lenslet", nullptr, With(kSampleRange, {"--lenslet", "5"}), "lenslet"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// --unpack writes the views with row 00 at the top and column 00 at the
// left, and packing that folder again gives the same file.
TEST(PackUnpack, RepacksToTheSameBytes) {
    TempDir dir;
    const std::string sample = dir.File("sample.lf");
    ASSERT_EQ(RunTool(SampleTool(), {sample, "--cameras", "5x3", "--size", "24x20"}).exitStatus, 0);
    // A sheared pack has header floats unlike the sample's.
    const std::string sheared = dir.File("sheared.lf");
    ToolResult r = RunTool(PackTool(), {"--unpack", sample, "-o", dir.File("first")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = RunTool(PackTool(), {dir.File("first"), "-o", sheared, "--disparity", "-0.5:0.75"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;

    for (const std::string& file : {sample, sheared}) {
        const std::string folder = file + ".views";
        r = RunTool(PackTool(), {"--unpack", file, "-o", folder});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        r = RunTool(PackTool(), {folder, "-o", file + ".again"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(ReadWholeFile(file + ".again") == ReadWholeFile(file)) << file;
    }

    // The top-left view is the top row's leftmost camera: the largest u.
    const SampleGrid grid{24, 20, 5, 3};
    const std::string folder = sample + ".views";
    for (const auto& [row, column] : {std::pair<int, int>{0, 0}, {2, 4}, {1, 3}}) {
        char name[32];
        std::snprintf(name, sizeof name, "/out_%02d_%02d.png", row, column);
        RgbImage unpacked;
        std::string error;
        ASSERT_TRUE(ReadPng(folder + name, unpacked, error)) << error;
        EXPECT_TRUE(unpacked.pixels == SceneView(grid, row, column).pixels) << name;
    }
}

// Unpacking writes the header floats as text and packing reads them back:
// every finite float must come back as it was, the smallest ones too.
TEST(PackUnpack, KeepsTheFloatsAtTheEndsOfTheFloatRange) {
    TempDir dir;
    LightFieldHeader header;
    header.sCount = 4;
    header.tCount = 3;
    header.uCount = 2;
    header.vCount = 2;
    header.refocusDivisor = std::numeric_limits<float>::denorm_min();
    header.refocusNumerator = -1e-40f;  // subnormal
    header.focusScale = std::numeric_limits<float>::min();
    header.apertureScale = std::numeric_limits<float>::max();
    header.sShiftDivisor = -0.0f;
    header.tShiftDivisor = -std::numeric_limits<float>::max();
    std::vector<Rgb8> samples(4 * 3 * 2 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = Rgb8{std::uint8_t(i), std::uint8_t(3 * i), 9};
    const std::string file = dir.File("ends.lf");
    std::string error;
    ASSERT_TRUE(WriteLightField(file, header, samples.data(), samples.size(), error)) << error;

    ToolResult r = RunTool(PackTool(), {"--unpack", file, "-o", dir.File("views")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = RunTool(PackTool(), {dir.File("views"), "-o", dir.File("again.lf")});
    ASSERT_EQ(r.exitStatus, 0) << r.err << ReadWholeFile(dir.File("views/mirelo-pack.json"));
    EXPECT_TRUE(ReadWholeFile(dir.File("again.lf")) == ReadWholeFile(file))
        << ReadWholeFile(dir.File("views/mirelo-pack.json"));
}

}  // namespace

namespace {

// A folder's views are resampled row by row as they are decoded, a mosaic's
// from the whole image: both give the same samples, to the bit.
TEST(PackResampling, AFolderAndItsMosaicGiveTheSameSamples) {
    TempDir dir;
    const SampleGrid grid{40, 32, 3, 3};
    ASSERT_EQ(RunTool("/bin/mkdir", {dir.File("views")}).exitStatus, 0);
    WriteSceneViews(grid, dir.File("views"), Plain);
    WriteTestPng(dir.File("mosaic.png"), SceneMosaic(grid));
    const std::vector<std::string> sizes[] = {
        {"--size", "17x11"}, {"--size", "97x70"}, {"--crop", "3,2,30,25", "--size", "13x9"}, {"--crop", "5,1,33,30"}};
    for (const auto& size : sizes) {
        std::vector<std::string> folder = {dir.File("views"), "-o",  dir.File("folder.lf"),
                                           "--disparity",     "0:1", "--no-shear"};
        std::vector<std::string> mosaic = {dir.File("mosaic.png"), "--mosaic",    "3x3", "-o",
                                           dir.File("mosaic.lf"),  "--disparity", "0:1", "--no-shear"};
        folder.insert(folder.end(), size.begin(), size.end());
        mosaic.insert(mosaic.end(), size.begin(), size.end());
        ASSERT_EQ(RunTool(PackTool(), folder).exitStatus, 0) << size.back();
        ASSERT_EQ(RunTool(PackTool(), mosaic).exitStatus, 0) << size.back();
        const std::string a = SamplesOf(ReadWholeFile(dir.File("folder.lf")));
        const std::string b = SamplesOf(ReadWholeFile(dir.File("mosaic.lf")));
        ASSERT_FALSE(a.empty()) << size.back();
        EXPECT_TRUE(a == b) << size.back();
    }
}

// --crop cuts every view first and --size then averages the area each
// written pixel covers.
TEST(PackResampling, CropsThenAveragesTheArea) {
    TempDir dir;
    const SampleGrid grid{40, 32, 3, 3};
    WriteSceneViews(grid, dir.File(""), Plain);
    const std::string packed = dir.File("packed.lf");
    const ToolResult r =
        RunTool(PackTool(), {dir.File(""), "-o", packed, "--crop", "8,4,24,16", "--size", "12x8", "--no-shear"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("View size: 12 x 8"), std::string::npos) << r.out;
    const std::string bytes = ReadWholeFile(packed);
    for (const auto& [row, column] : {std::pair<int, int>{0, 0}, {2, 1}}) {
        const RgbImage source = SceneView(grid, row, column);
        const RgbImage view = ViewOf(bytes, grid.uCount - 1 - column, row);
        ASSERT_EQ(view.width, 12);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                int sum[3] = {0, 0, 0};
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a) {
                        const Rgb8& p = source.pixels[std::size_t(4 + 2 * y + b) * 40 + 8 + 2 * x + a];
                        sum[0] += p.r;
                        sum[1] += p.g;
                        sum[2] += p.b;
                    }
                const Rgb8& got = view.pixels[std::size_t(y) * 12 + x];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR((&got.r)[c], sum[c] / 4.0, 0.51)
                        << "view " << row << "," << column << " at " << x << "," << y;
            }
    }
}

}  // namespace

namespace {

// A lenslet image's alpha weights its views: the vignetted corners of each
// microlens, transparent, come out black; a half-covered view comes out at
// half its brightness; an opaque one as it is.
TEST(PackLenslet, AlphaWeightsTheViews) {
    const SampleGrid grid{16, 12, 3, 3};
    // The alpha of view (row, column) of the microlens pitch, at view pixel x.
    auto alphaOf = [](int row, int column, int x) -> int {
        const bool corner = (row != 1) && (column != 1);
        if (corner) return 0;
        if (row == 1 && column == 1) return 255;
        if (row == 0) return 128;
        return 255 * x / 15;  // brightening across the view
    };
    const RgbImage lenslet = SceneLenslet(grid);
    QImage image(lenslet.width, lenslet.height, QImage::Format_RGBA8888);
    for (int y = 0; y < lenslet.height; ++y)
        for (int x = 0; x < lenslet.width; ++x) {
            const Rgb8& p = lenslet.pixels[std::size_t(y) * lenslet.width + x];
            image.setPixelColor(x, y, QColor(p.r, p.g, p.b, alphaOf(y % 3, x % 3, x / 3)));
        }
    TempDir dir;
    const std::string input = dir.File("lenslet.png");
    ASSERT_TRUE(image.save(QString::fromStdString(input), "png"));
    const std::string packed = dir.File("packed.lf");
    const ToolResult r =
        RunTool(PackTool(), {input, "-o", packed, "--lenslet", "3", "--disparity", "0.125:1", "--no-shear"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Grid: 3 x 3"), std::string::npos) << r.out;

    const std::string bytes = ReadWholeFile(packed);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const RgbImage scene = SceneView(grid, row, column);
            const RgbImage view = ViewOf(bytes, grid.uCount - 1 - column, row);
            ASSERT_EQ(view.pixels.size(), scene.pixels.size());
            for (std::size_t i = 0; i < view.pixels.size(); ++i) {
                const int alpha = alphaOf(row, column, int(i % 16));
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR((&view.pixels[i].r)[c], (&scene.pixels[i].r)[c] * alpha / 255.0, 0.51)
                        << "view " << row << "," << column << " pixel " << i << " alpha " << alpha;
            }
        }
}

}  // namespace
