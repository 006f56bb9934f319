/*
 * Tests that the pack tool, given one image and no layout numbers, tells a lenslet image from a
 * mosaic by its pixels and finds its pitch or grid. Each detection case packs the same image
 * twice, once with the numbers and once without. It then checks the "Layout:" line and that both
 * files match byte for byte. Other tests check that numbers given on the command line win over the
 * pixels. They also check that images the pixels cannot place, or whose header declares too many
 * samples, fail with status 1, an exact message and no output file.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlackPng.h"
#include "PackScene.h"
#include "ToolRun.h"

namespace {

// Every pack gets the same disparity range and no shear, so two packs of one image can differ only
// in how the layout was known.
const std::vector<std::string> kSampleRange = {"--disparity", "0.125:1", "--no-shear"};

// Arguments run input, "-o", output, then the fixed range, then the case's options last.
ToolResult Pack(const std::string& input, const std::string& output, std::vector<std::string> options) {
    std::vector<std::string> args = {input, "-o", output};
    args.insert(args.end(), kSampleRange.begin(), kSampleRange.end());
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(PackTool(), args);
}

// One image of the sample scene's views, packed without its numbers, gives
// the file its numbers give, and mirelo-pack says what it found.
TEST(PackDetectedLayouts, AnImagesLayoutIsFoundFromItsPixels) {
    // given and options must share every option except the layout numbers, as "--views 3" does in
    // lenslet9_views3; otherwise the byte comparison would fail for reasons other than detection.
    const struct {
        const char* name;
        RgbImage image;
        std::vector<std::string> given;  // the numbers, to pack the same file with
        std::vector<std::string> options;
        const char* layout;
    } cases[] = {
        {"lenslet5",
         SceneLenslet(SampleGrid{20, 18, 5, 5}),
         {"--lenslet", "5"},
         {},
         "lenslet image, 5 \u00d7 5 pixels per lens, found from the image"},
        {"lenslet14",
         SceneLenslet(SampleGrid{20, 18, 14, 14}),
         {"--lenslet", "14"},
         {},
         "lenslet image, 14 \u00d7 14 pixels per lens, found from the image"},
        {"lenslet9_views3",
         SceneLenslet(SampleGrid{20, 18, 9, 9}),
         {"--lenslet", "9", "--views", "3"},
         {"--views", "3"},
         "lenslet image, 9 \u00d7 9 pixels per lens, found from the image"},
        {"lenslet7_layout",
         SceneLenslet(SampleGrid{20, 18, 7, 7}),
         {"--lenslet", "7"},
         {"--layout", "lenslet"},
         "lenslet image, 7 \u00d7 7 pixels per lens, found from the image"},
        {"mosaic2x2",
         SceneMosaic(SampleGrid{24, 20, 2, 2}),
         {"--mosaic", "2x2"},
         {},
         "mosaic, 2 \u00d7 2 views, found from the image"},
        {"mosaic3x5",
         SceneMosaic(SampleGrid{24, 20, 3, 5}),
         {"--mosaic", "3x5"},
         {},
         "mosaic, 3 \u00d7 5 views, found from the image"},
        {"mosaic17x17",
         SceneMosaic(SampleGrid{24, 20, 17, 17}),
         {"--mosaic", "17x17"},
         {"--layout", "mosaic"},
         "mosaic, 17 \u00d7 17 views, found from the image"},
    };
    // Each case gets a fresh TempDir, so given.lf and found.lf never hold files from an earlier
    // case.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string image = dir.File(std::string(c.name) + ".png");
        WriteTestPng(image, c.image);
        const ToolResult given = Pack(image, dir.File("given.lf"), c.given);
        ASSERT_EQ(given.exitStatus, 0) << c.name << ": " << given.err;
        const ToolResult found = Pack(image, dir.File("found.lf"), c.options);
        ASSERT_EQ(found.exitStatus, 0) << c.name << ": " << found.err;
        EXPECT_NE(found.out.find(std::string("Layout: ") + c.layout + "\n"), std::string::npos) << found.out;
        // The run with numbers given must not report that it found the layout.
        EXPECT_EQ(given.out.find("found from the image"), std::string::npos) << c.name << ": " << given.out;
        // The == inside EXPECT_TRUE keeps the two binary files out of the failure message, which
        // prints the case name instead.
        EXPECT_TRUE(ReadWholeFile(dir.File("found.lf")) == ReadWholeFile(dir.File("given.lf")))
            << c.name << ": the layout found packs another file than its numbers do";
    }
}

// The numbers given are the numbers used, whatever the pixels say.
TEST(PackDetectedLayouts, TheOptionsOverrideWhatThePixelsSay) {
    TempDir dir;
    const std::string image = dir.File("mosaic.png");
    WriteTestPng(image, SceneMosaic(SampleGrid{24, 20, 4, 4}));
    // The image is 4 × 24 = 96 pixels wide and 4 × 20 = 80 high. Packed as 2x2, that gives views
    // of 96 / 2 = 48 by 80 / 2 = 40, although the pixels show a 4 × 4 grid.
    const ToolResult r = Pack(image, dir.File("coarse.lf"), {"--mosaic", "2x2"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Layout: mosaic\nGrid: 2 x 2 cameras\nView size: 48 x 40 pixels\n"), std::string::npos)
        << r.out;
}

RgbImage Noise(std::int32_t width, std::int32_t height) {
    // The fixed seed 7 gives the same noise on every run. Each channel keeps only the low byte of
    // a 32-bit draw.
    std::mt19937 random(7);
    RgbImage image{width, height, std::vector<Rgb8>(std::size_t(width) * std::size_t(height))};
    for (Rgb8& p : image.pixels) p = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    return image;
}

// Where the pixels cannot tell, the pack says so and asks for the option:
// status 1, as for any input it cannot read, and no file.
TEST(PackDetectedLayouts, PixelsThatCannotTellAskForTheOption) {
    TempDir dir;
    const std::string noise = dir.File("noise.png"), flat = dir.File("flat.png"), lenslet = dir.File("lenslet.png");
    WriteTestPng(noise, Noise(120, 96));
    // A single colour everywhere leaves no structure for detection to find.
    WriteTestPng(flat, RgbImage{90, 60, std::vector<Rgb8>(90 * 60, Rgb8{40, 80, 120})});
    WriteTestPng(lenslet, SceneLenslet(SampleGrid{20, 18, 9, 9}));
    // An image no light field could hold is refused from its header, not
    // decoded to look into.
    const std::string huge = dir.File("huge.png");
    // 30000 × 30000 pixels × 3 bytes is 2700000000, past the 2147483647 in the expected message.
    ASSERT_TRUE(WriteBlackPng(huge, 30000, 30000, 1));
    const struct {
        std::string image;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {noise,
         {},
         noise + " is one image whose pixels do not tell how its views are laid out: give it with "
                 "--mosaic UxV or --lenslet N"},
        {flat,
         {},
         flat + " is one image whose pixels do not tell how its views are laid out: give it with "
                "--mosaic UxV or --lenslet N"},
        {huge,
         {},
         huge + " declares 30000 x 30000 pixels: decoded, that is 2700000000 sample bytes, more than a light "
                "field holds (2147483647)"},
        {noise,
         {"--layout", "lenslet"},
         "the lenslet layout of " + noise + " needs its pitch, which its pixels do not tell: --lenslet N"},
        {lenslet,
         {"--layout", "mosaic"},
         "the mosaic layout of " + lenslet + " needs its grid, which its pixels do not tell: --mosaic UxV"},
    };
    // All cases write to the same out.lf, so a case that wrongly wrote it would also fail the
    // FileExists check of every case after it.
    for (const auto& c : cases) {
        const ToolResult r = Pack(c.image, dir.File("out.lf"), c.options);
        EXPECT_EQ(r.exitStatus, 1) << c.image;
        // The whole stderr must match: the tool's name, the message and one newline.
        EXPECT_EQ(r.err, "mirelo-pack: " + c.message + "\n");
        EXPECT_FALSE(FileExists(dir.File("out.lf"))) << c.image;
    }
}

}  // namespace
