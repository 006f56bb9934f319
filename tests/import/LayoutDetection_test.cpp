#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "import/LayoutDetection.h"

namespace {

std::string Text(const DetectedLayout& d) {
    switch (d.kind) {
    case DetectedLayout::Kind::Lenslet: return "lenslet " + std::to_string(d.pitch);
    case DetectedLayout::Kind::Mosaic: return "mosaic " + std::to_string(d.columns) + "x" + std::to_string(d.rows);
    default: return "cannot tell";
    }
}

std::string Detected(const RgbImage& image) {
    return Text(DetectLayout(image.pixels.data(), image.width, image.height));
}

// The sample scene's views interleaved with every pitch a decoded lenslet
// image has in practice, with more lenses than pixels in one: views so
// small that the scene's textures blur away, and views that show them.
TEST(LayoutDetection, FindsTheLensletPitch) {
    for (const SampleGrid lenses : {SampleGrid{20, 18, 0, 0}, SampleGrid{64, 48, 0, 0}})
        for (std::int32_t pitch = 5; pitch <= 16; ++pitch)
            EXPECT_EQ(Detected(SceneLenslet(SampleGrid{lenses.sCount, lenses.tCount, pitch, pitch})),
                      "lenslet " + std::to_string(pitch))
                << "pitch " << pitch << ", " << lenses.sCount << " x " << lenses.tCount << " lenses";
}

// A lenslet image whose lenses darken towards their rims, as a decoded
// image's do, weakly or down to black at the corners.
TEST(LayoutDetection, FindsThePitchOfShadedLenses) {
    for (const std::int32_t pitch : {5, 7, 11, 14, 15, 16})
        for (const double shade : {0.3, 1.0}) {
            RgbImage image = SceneLenslet(SampleGrid{40, 32, pitch, pitch});
            for (std::int32_t y = 0; y < image.height; ++y)
                for (std::int32_t x = 0; x < image.width; ++x) {
                    const double dx = x % pitch - (pitch - 1) / 2.0, dy = y % pitch - (pitch - 1) / 2.0;
                    const double w = std::max(0.0, 1.0 - shade * (dx * dx + dy * dy) / (pitch * pitch / 4.0));
                    Rgb8& p = image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
                    p = Rgb8{std::uint8_t(p.r * w), std::uint8_t(p.g * w), std::uint8_t(p.b * w)};
                }
            EXPECT_EQ(Detected(image), "lenslet " + std::to_string(pitch)) << "pitch " << pitch << ", shade " << shade;
        }
}

// A lenslet image cut off at its right and bottom edges, part of a lens
// left over, keeps its pitch.
TEST(LayoutDetection, FindsThePitchOfALensletImageWithPartLensesAtItsEdges) {
    const RgbImage whole = SceneLenslet(SampleGrid{24, 22, 9, 9});
    RgbImage cut;
    cut.width = whole.width - 4;
    cut.height = whole.height - 7;
    for (std::int32_t y = 0; y < cut.height; ++y)
        for (std::int32_t x = 0; x < cut.width; ++x)
            cut.pixels.push_back(whole.pixels[std::size_t(y) * whole.width + x]);
    EXPECT_EQ(Detected(cut), "lenslet 9");
}

// The sample scene's views tiled row by row, square grids of 2 x 2 to
// 17 x 17 and others: the finest grid, not one whose tiles hold several views.
TEST(LayoutDetection, FindsTheMosaicGrid) {
    std::vector<SampleGrid> grids;
    for (std::int32_t side = 2; side <= 17; ++side) grids.push_back(SampleGrid{24, 20, side, side});
    for (const SampleGrid& g :
         {SampleGrid{24, 20, 3, 5}, SampleGrid{20, 24, 5, 3}, SampleGrid{18, 16, 17, 2}, SampleGrid{16, 18, 2, 17},
          SampleGrid{32, 32, 4, 4}, SampleGrid{40, 32, 9, 3}, SampleGrid{48, 48, 8, 8}})
        grids.push_back(g);
    for (const SampleGrid& g : grids)
        EXPECT_EQ(Detected(SceneMosaic(g)), "mosaic " + std::to_string(g.uCount) + "x" + std::to_string(g.vCount))
            << g.uCount << " x " << g.vCount << " views of " << g.sCount << " x " << g.tCount;
}

RgbImage Noise(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::mt19937 random(seed);
    RgbImage image{width, height, std::vector<Rgb8>(std::size_t(width) * std::size_t(height))};
    for (Rgb8& p : image.pixels) p = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
    return image;
}

// Nothing repeats in noise, a flat image or one photograph of the scene:
// the detector says it cannot tell rather than guess.
TEST(LayoutDetection, CannotTellNoiseFlatImagesOrOnePhotograph) {
    const struct {
        const char* name;
        RgbImage image;
    } cases[] = {
        {"noise 120 x 96", Noise(120, 96, 1)},
        {"noise 480 x 360", Noise(480, 360, 2)},
        {"noise 48 x 40", Noise(48, 40, 3)},
        {"flat", RgbImage{90, 60, std::vector<Rgb8>(90 * 60, Rgb8{40, 80, 120})}},
        {"one pixel", RgbImage{1, 1, {Rgb8{1, 2, 3}}}},
        {"one row", RgbImage{50, 1, std::vector<Rgb8>(50, Rgb8{1, 2, 3})}},
        {"empty", RgbImage{0, 0, {}}},
        {"one view of the scene", SceneView(SampleGrid{256, 192, 9, 9}, 4, 4)},
        {"a mosaic of one row of views", SceneMosaic(SampleGrid{24, 20, 5, 1})},
    };
    for (const auto& c : cases) EXPECT_EQ(Detected(c.image), "cannot tell") << c.name;
}

// A lens pitch has one edge a period, at the same boundary along the whole
// axis: not a multiple of the pitch, which has two, nor a texture's period,
// whose edges move from boundary to boundary.
TEST(LayoutDetection, LensPitchIsTheFundamentalOfSteadyEdges) {
    std::vector<double> lenses(240, 1.0), pairs(240, 1.0), texture(240, 1.0), smooth(240);
    for (std::size_t i = 6; i < lenses.size(); i += 7) lenses[i] = 3.0;
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = i % 6 == 2 || i % 6 == 5 ? 3.0 : 1.0;
    for (double x = 7.3; x < double(texture.size()); x += 7.3) texture[std::size_t(x)] = 3.0;
    for (std::size_t i = 0; i < smooth.size(); ++i) smooth[i] = double(i);
    std::vector<double> twos(240, 1.0);
    for (std::size_t i = 1; i < twos.size(); i += 2) twos[i] = 3.0;
    const struct {
        const char* name;
        const std::vector<double>& profile;
        std::int32_t pitch;
    } cases[] = {
        {"an edge every 7", lenses, 7},
        {"an edge every 3, found as 3 rather than 6", pairs, 3},
        {"an edge every 2, as fine textures have", twos, 0},
        {"a texture's edge every 7.3", texture, 0},
        {"no edges", smooth, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LensPitch(c.profile), c.pitch) << c.name;
    EXPECT_EQ(LensPitch({}), 0);
    EXPECT_EQ(LensPitch({1.0, 5.0, 1.0}), 0) << "fewer lenses than pixels in one";
}

}  // namespace
