/*
 * Tests ProgressiveRenderer against CLightField::TraceRay, building each expected frame from
 * direct ray traces. Without depth of field each pixel is the colour of one ray, or grey 127 when
 * the ray misses. With depth of field the renderer adds each pass's rays to per-pixel sums and
 * counts and shows their average, drawing its randomness from ApertureRandom. The tests therefore
 * reseed ApertureRandom so that direct traces and renderer draw the same numbers. They also check
 * that a changed setting or an abandoned pass restarts the accumulation, and cover an empty light
 * field, unusable sizes, a one-pixel view and sums near the int32 limit.
 */
#include <algorithm>
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ProgressiveRenderer.h"

namespace {

// The colour expected for any pixel whose ray hits nothing.
constexpr Rgb8 kGrey{127, 127, 127};

ViewSettings Pinhole(int interpolation) {
    ViewSettings s;
    s.depthOfField = 1.0f;
    s.focalDistance = 1.0f;
    s.interpolationEnabled = interpolation;
    return s;
}

ViewSettings Aperture() {
    ViewSettings s = Pinhole(1);
    s.depthOfField = 2.0f;
    s.depthOfFieldEnabled = 1;
    return s;
}

// Copies width x height pixels out of the frame; the sizes are multiplied as size_t so a large
// frame cannot overflow int.
std::vector<Rgb8> FrameOf(const ProgressiveRenderer& r) {
    const ProgressiveRenderer::Frame f = r.GetFrame();
    return std::vector<Rgb8>(f.pixels, f.pixels + std::size_t(f.width) * std::size_t(f.height));
}

// A 9 x 7 image per camera on a 3 x 3 camera grid, with a colour pattern
// that differs between cameras.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Red varies with s and u, green with t and v, and blue only with the camera, as 60 u + 20
        // v. The largest values, 206, 190 and 160, all fit in a byte.
        WriteFile(m_dir.File("lf.lf"), LightFieldBytes(CountsHeader(9, 7, 3, 3), [](int s, int t, int u, int v) {
                      return Rgb8{static_cast<std::uint8_t>(25 * s + 3 * u), static_cast<std::uint8_t>(30 * t + 5 * v),
                                  static_cast<std::uint8_t>(60 * u + 20 * v)};
                  }));
        m_lf = std::make_unique<CLightField>(m_dir.File("lf.lf"));
    }

    TempDir m_dir;
    std::unique_ptr<CLightField> m_lf;
};

}  // namespace

TEST_F(RendererTest, EachPixelIsThePinholeRayOfItsPosition) {
    const int width = 13, height = 5;  // width not a multiple of 4
    ProgressiveRenderer renderer(width, height);
    for (int interpolation : {0, 1}) {
        ViewSettings settings = Pinhole(interpolation);
        settings.translateX = 0.2f;
        settings.translateY = -0.3f;
        renderer.RenderPass(*m_lf, settings);
        const ProgressiveRenderer::Frame f = renderer.GetFrame();
        ASSERT_EQ(f.width, width);
        ASSERT_EQ(f.height, height);
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j) {
                Rgb8 expected{};
                // Pixel (i, j) maps to s = j / width and t = i / height, both in [0, 1). They are
                // computed in double and then narrowed, so they match the renderer's coordinates
                // exactly.
                const float s = static_cast<float>(double(j) / width), t = static_cast<float>(double(i) / height);
                // Translate X is inverted, Translate Y is not.
                if (!m_lf->TraceRay(s, t, -0.2f, -0.3f, 1.0f, 1.0f, interpolation, 0, expected)) expected = kGrey;
                // The frame is stored row by row, so pixel (i, j) sits at i x width + j.
                EXPECT_EQ(f.pixels[i * width + j], expected) << "row " << i << " column " << j;
            }
    }
}

TEST_F(RendererTest, TranslationSignsPickTheCameras) {
    // Without interpolation the camera index shows in blue: 60 u + 20 v.
    struct Case {
        float translateX, translateY;
        int u, v;
    };
    // Pixel 5 of the 4 x 4 frame is row 1, column 1, where s = t = 0.25. With no translation it
    // takes the middle camera, u = v = 1.
    const Case cases[] = {
        {0.0f, 0.0f, 1, 1},         {0.49504951f, 0.0f, 0, 1},  // X to the right: u towards 0
        {-0.49504951f, 0.0f, 1, 1},                             // floor(2 x 0.995) = 1
        {0.0f, 0.49504951f, 1, 0},                              // Y to the right: v towards 0 (v is reversed)
        {0.0f, -0.49504951f, 1, 1},
    };
    for (const Case& c : cases) {
        ProgressiveRenderer renderer(4, 4);
        ViewSettings settings = Pinhole(0);
        settings.translateX = c.translateX;
        settings.translateY = c.translateY;
        renderer.RenderPass(*m_lf, settings);
        // Blue identifies the camera; for example, u = 0, v = 1 gives 20.
        EXPECT_EQ(renderer.GetFrame().pixels[5].b, 60 * c.u + 20 * c.v) << c.translateX << "," << c.translateY;
    }
}

TEST_F(RendererTest, PinholeFramesStayTheSameAndTheBottomRowNeedsANeighbour) {
    ProgressiveRenderer renderer(8, 6);
    renderer.RenderPass(*m_lf, Pinhole(1));
    const std::vector<Rgb8> first = FrameOf(renderer);
    for (int pass = 0; pass < 5; ++pass) {
        renderer.RenderPass(*m_lf, Pinhole(1));
        ASSERT_EQ(FrameOf(renderer), first) << "pass " << pass;
    }
    // Row 0 (t = 0) lies on the last image row: interpolation has no
    // neighbour there, so it stays grey.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(first[j], kGrey) << "column " << j;
    // Index 8 + 1 is row 1, column 1, one row above the row with no neighbour, so that pixel must
    // have a colour.
    EXPECT_NE(first[8 + 1], kGrey);
}

TEST_F(RendererTest, ApertureAveragesAndRestartsOnChange) {
    const int width = 6, height = 5;
    const ViewSettings settings = Aperture();
    const std::uint32_t seed = 424242;

    // The rays a pass takes, in pixel order: rows bottom up, columns left to right.
    const auto tracePass = [&](std::vector<Rgb8>& colours, std::vector<bool>& hits) {
        colours.assign(width * height, Rgb8{});
        hits.assign(width * height, false);
        for (int p = 0; p < width * height; ++p) {
            const float s = static_cast<float>(double(p % width) / width);
            const float t = static_cast<float>(double(p / width) / height);
            hits[p] = m_lf->TraceRay(s, t, 0.0f, 0.0f, 2.0f, 1.0f, 1, 1, colours[p]);
        }
    };

    // Expected frames, from the rays directly.
    ApertureRandom::Seed(seed);
    // The sums and counts persist across the ten passes, as they do in the renderer. The average
    // is integer division, so sums of 101 over 2 samples show 50.
    std::vector<int> sums(3 * width * height), counts(width * height);
    std::vector<std::vector<Rgb8>> expected;
    for (int pass = 0; pass < 10; ++pass) {
        std::vector<Rgb8> colours;
        std::vector<bool> hits;
        tracePass(colours, hits);
        std::vector<Rgb8> frame(width * height, kGrey);
        for (int p = 0; p < width * height; ++p) {
            if (hits[p]) {
                sums[3 * p] += colours[p].r;
                sums[3 * p + 1] += colours[p].g;
                sums[3 * p + 2] += colours[p].b;
                ++counts[p];
            }
            // A pixel that no pass has hit yet stays grey.
            if (counts[p] > 0)
                frame[p] = Rgb8{std::uint8_t(sums[3 * p] / counts[p]), std::uint8_t(sums[3 * p + 1] / counts[p]),
                                std::uint8_t(sums[3 * p + 2] / counts[p])};
        }
        expected.push_back(frame);
    }
    // The next number after ten passes is recorded, so the renderer can be shown to have taken
    // exactly as many draws.
    const int nextDraw = ApertureRandom::Next();

    ApertureRandom::Seed(seed);
    ProgressiveRenderer renderer(width, height);
    for (int pass = 0; pass < 10; ++pass) {
        renderer.RenderPass(*m_lf, settings);
        ASSERT_EQ(FrameOf(renderer), expected[pass]) << "pass " << pass;
    }
    EXPECT_EQ(ApertureRandom::Next(), nextDraw) << "a pass draws twice per pixel, nothing more";

    // A changed setting restarts: the next frame holds one sample per pixel.
    ViewSettings changed = settings;
    // A new focal distance changes the settings, so the eleventh pass must equal the first pass of
    // a new renderer seeded alike, with no trace of the earlier ten.
    changed.focalDistance = 1.1486983f;
    ApertureRandom::Seed(seed + 1);
    ProgressiveRenderer single(width, height);
    single.RenderPass(*m_lf, changed);
    ApertureRandom::Seed(seed + 1);
    renderer.RenderPass(*m_lf, changed);
    EXPECT_EQ(FrameOf(renderer), FrameOf(single));
}

TEST_F(RendererTest, AnAbandonedPassIsFollowedByAFreshStart) {
    // Four passes, the third abandoned before its first chunk: the fourth is
    // then the first of a new accumulation, with the draws of a full pass
    // spent by the abandoned one.
    const int width = 40, height = 64;
    // One thread keeps the order of pixels, and so of random draws, deterministic.
    ApertureRandom::Seed(77);
    ProgressiveRenderer renderer(width, height, 1);
    std::atomic<bool> abandon{false};
    ASSERT_TRUE(renderer.RenderPass(*m_lf, Aperture()));
    EXPECT_TRUE(renderer.RenderPass(*m_lf, Aperture(), &abandon)) << "a flag never set abandons nothing";
    abandon = true;
    // A flag set before the pass makes RenderPass report false.
    EXPECT_FALSE(renderer.RenderPass(*m_lf, Aperture(), &abandon));
    abandon = false;
    ASSERT_TRUE(renderer.RenderPass(*m_lf, Aperture(), &abandon));
    const int nextDraw = ApertureRandom::Next();

    ApertureRandom::Seed(77);
    // Skips three passes' worth of draws, two per pixel: 3 x 2 x 40 x 64 = 15,360. This shows the
    // abandoned pass spent a full pass of draws.
    for (int i = 0; i < 3 * 2 * width * height; ++i) ApertureRandom::Next();
    ProgressiveRenderer fresh(width, height, 1);
    ASSERT_TRUE(fresh.RenderPass(*m_lf, Aperture()));
    EXPECT_EQ(ApertureRandom::Next(), nextDraw);
    EXPECT_EQ(FrameOf(renderer), FrameOf(fresh));
    // Every per-pixel count must match the fresh renderer's, which shows the earlier samples were
    // dropped.
    EXPECT_TRUE(std::equal(renderer.GetCounts(), renderer.GetCounts() + width * height, fresh.GetCounts()));
}

TEST(ProgressiveRenderer, EmptyLightFieldIsGreyEverywhere) {
    // A light field loaded from an empty path has no samples, so every ray misses and every pixel
    // is grey whatever the settings.
    const CLightField empty("");
    ProgressiveRenderer renderer(7, 3);
    for (const ViewSettings& s : {Pinhole(0), Pinhole(1), Aperture()}) {
        renderer.RenderPass(empty, s);
        for (const Rgb8& c : FrameOf(renderer)) ASSERT_EQ(c, kGrey);
    }
}

TEST(ProgressiveRenderer, DegenerateSizesRenderNothing) {
    // 200000 x 200000 needs about 480 GB of buffers: the allocation fails.
    const CLightField empty("");
    struct Case {
        int width, height;
    };
    // Zero and negative sizes give no pixels. 200000 x 200000 is 4 x 10^10 pixels, and 2000000000
    // squared does not fit an int; all must yield a null frame with zero area.
    const Case cases[] = {{0, 0}, {0, 10}, {10, 0}, {-5, 10}, {10, -5}, {200000, 200000}, {2000000000, 2000000000}};
    for (const Case& c : cases) {
        ProgressiveRenderer renderer(c.width, c.height);
        renderer.RenderPass(empty, Pinhole(1));
        const ProgressiveRenderer::Frame f = renderer.GetFrame();
        EXPECT_EQ(f.pixels, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(f.width * f.height, 0) << c.width << " x " << c.height;
    }
}

TEST(ProgressiveRenderer, OnePixelViewSamplesTheCorner) {
    TempDir dir;
    // One camera with a 2 x 2 image: red is 10 + s and green is 20 + t, so the expected {10, 21,
    // 0} is column 0 of image row 1.
    WriteFile(dir.File("lf.lf"), LightFieldBytes(CountsHeader(2, 2, 1, 1), [](int s, int t, int, int) {
                  return Rgb8{static_cast<std::uint8_t>(10 + s), static_cast<std::uint8_t>(20 + t), 0};
              }));
    const CLightField lf(dir.File("lf.lf"));
    ProgressiveRenderer renderer(1, 1);
    renderer.RenderPass(lf, Pinhole(0));
    // s = 0 is column 0; t = 0 is the last image row.
    EXPECT_EQ(renderer.GetFrame().pixels[0], (Rgb8{10, 21, 0}));
}

// 8,421,504 x 255 = 2,147,483,520, just below the int32 maximum of 2,147,483,647, so one more red
// sample of 255 would overflow. After going well past that point the colour must still be exactly
// 255, 3, 254, with no channel wrapped or shifted.
TEST(ProgressiveRenderer, SumsStopShortOfOverflowAndKeepTheColour) {
    TempDir dir;
    WriteFile(dir.File("lf.lf"), LightFieldBytes(CountsHeader(1, 1, 1, 1), [](int, int, int, int) {
                  return Rgb8{255, 3, 254};
              }));
    const CLightField lf(dir.File("lf.lf"));
    ProgressiveRenderer renderer(1, 1);
    // 8,421,504 samples of 255 reach the int32 limit; go well beyond it.
    const int passes = 8421504 + 1000;
    for (int pass = 0; pass < passes; ++pass) renderer.RenderPass(lf, Pinhole(0));
    EXPECT_EQ(renderer.GetFrame().pixels[0], (Rgb8{255, 3, 254}));
}
