// The all-in-focus renderer on the sample scene, with its exact disparity
// map: its stack is fine enough, each plane is its converged frame at that
// plane's focus, and each pixel's disparity comes from where the frame's
// camera sees it.

#include "render/core/AllInFocus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleScene.h"
#include "TestLightFields.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/ConvergedRenderer.h"

namespace {

// The sample scene: 9 x 9 cameras of 64 x 64, rendered at 80 x 80, about
// the sample's default view over its default light field.
constexpr SampleGrid kGrid{64, 64, 9, 9};
constexpr std::int32_t kWidth = 80, kHeight = 80;

const CLightField& Sample() {
    static const std::unique_ptr<const CLightField> sample = RenderSampleLightField(kGrid);
    return *sample;
}

// The layer (an index of SampleLayers()) that camera (u, v), real and in
// camera steps, sees at sample (S, T): the nearest whose rectangle holds the
// point, each moved against the camera by its disparity, as the sample
// tool renders them.
int LayerAt(const SampleGrid& grid, double u, double v, double S, double T) {
    const double cameraX = 0.5 * (grid.uCount - 1) - u, cameraY = 0.5 * (grid.vCount - 1) - v;
    const auto& layers = SampleLayers();
    for (int l = 0; l < kSampleLayerCount; ++l) {
        const double x = S / (grid.sCount - 1) - 0.5 + layers[l].disparity * cameraX / (grid.sCount - 1);
        const double y = 0.5 - T / (grid.tCount - 1) + layers[l].disparity * cameraY / (grid.tCount - 1);
        if (x >= layers[l].left && x < layers[l].right && y >= layers[l].bottom && y < layers[l].top) return l;
    }
    return kSampleLayerCount - 1;
}

// The exact disparity map of the centre camera's view, top row first.
std::vector<float> CentreMap() {
    std::vector<float> map(std::size_t(kGrid.sCount) * kGrid.tCount);
    const double centre = 0.5 * (kGrid.uCount - 1);
    for (std::int32_t t = 0; t < kGrid.tCount; ++t)
        for (std::int32_t s = 0; s < kGrid.sCount; ++s)
            map[std::size_t(t) * kGrid.sCount + s] = SampleLayers()[LayerAt(kGrid, centre, centre, s, t)].disparity;
    return map;
}

ViewSettings Settings(float depthOfField) {
    ViewSettings s;
    s.depthOfField = depthOfField;
    s.focalDistance = 1.0f;
    s.interpolationEnabled = 1;
    s.depthOfFieldEnabled = 1;
    return s;
}

struct Rendered {
    std::vector<Rgb8> pixels;  // row 0 at the bottom
    std::size_t frames = 0;    // of the stack, rendered
};

Rendered AllInFocus(const ViewSettings& settings, double step) {
    const std::vector<float> map = CentreMap();
    const ViewDisparity view{map.data(), kGrid.sCount, kGrid.tCount, 4, 4};
    const std::vector<float> pixels = PixelDisparities(Sample(), settings, kWidth, kHeight, view);
    AllInFocusRenderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Render(Sample(), settings, pixels, FocusSpan{0.125, 1.0, step}));
    const AllInFocusRenderer::Frame frame = renderer.GetFrame();
    if (!frame.pixels) return {};
    return Rendered{std::vector<Rgb8>(frame.pixels, frame.pixels + std::size_t(kWidth) * kHeight),
                    renderer.FramesRendered()};
}

std::vector<Rgb8> Converged(ViewSettings settings, double disparity) {
    settings.focalDistance = float(FocalDistanceOfDisparity(FocusTermsOf(Sample()), disparity));
    ConvergedRenderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.Render(Sample(), settings));
    const ConvergedRenderer::Frame frame = renderer.GetFrame();
    return std::vector<Rgb8>(frame.pixels, frame.pixels + std::size_t(kWidth) * kHeight);
}

int Channel(const Rgb8& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }

// How far two frames are apart: the largest channel difference, and the
// mean one, over the pixels that keep holds.
struct Difference {
    int largest = 0;
    double mean = 0.0;
};

template <typename Keep>
Difference Compare(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b, Keep keep) {
    Difference d;
    long count = 0;
    for (std::int32_t i = 0; i < kHeight; ++i)
        for (std::int32_t j = 0; j < kWidth; ++j) {
            if (!keep(j, i)) continue;
            const std::size_t p = std::size_t(i) * kWidth + j;
            for (int k = 0; k < 3; ++k) {
                const int diff = std::abs(Channel(a[p], k) - Channel(b[p], k));
                d.largest = std::max(d.largest, diff);
                d.mean += diff;
                ++count;
            }
        }
    if (count > 0) d.mean /= double(count);
    return d;
}

// The sample position a pinhole pass looks pixel (j, i) up at, row 0 at
// the bottom: s = j / width, t = i / height, scaled onto the samples, t
// from the top.
double SampleS(std::int32_t j) { return (kGrid.sCount - 1.0) * double(float(j / double(kWidth))); }
double SampleT(std::int32_t i) { return (kGrid.tCount - 1.0) * (1.0 - double(float(i / double(kHeight)))); }

// Halving the stack's step changes the image by less than a grey level: the
// step is fine enough. Doubling it changes the image several times as much,
// so the measure tells a coarser step.
TEST(AllInFocus, HalvingTheStepChangesLessThanAGreyLevel) {
    for (const float depthOfField : {1.0f, 2.5f}) {
        SCOPED_TRACE("Depth of Field " + std::to_string(depthOfField));
        const ViewSettings settings = Settings(depthOfField);
        const double step = AllInFocusStep(Sample(), settings, kWidth, kHeight);
        const Rendered coarse = AllInFocus(settings, 2 * step), chosen = AllInFocus(settings, step),
                       fine = AllInFocus(settings, step / 2);
        const auto all = [](std::int32_t, std::int32_t) { return true; };
        const Difference halved = Compare(chosen.pixels, fine.pixels, all);
        const Difference doubled = Compare(coarse.pixels, chosen.pixels, all);
        std::printf(
            "Depth of Field %.1f: step %.4f px/camera step; stack frames rendered %zu (step / 2: %zu); "
            "halving the step changes at most %d levels, %.4f on average; doubling it %d, %.4f\n",
            double(depthOfField), step, chosen.frames, fine.frames, halved.largest, halved.mean, doubled.largest,
            doubled.mean);
        EXPECT_LE(halved.largest, 1);
        EXPECT_LT(halved.mean, 0.02);
        EXPECT_GT(doubled.mean, 2 * halved.mean) << "the measure must tell a coarser step";
    }
}

// Inside each plane, away from the blur its neighbours spill over, the
// image is that plane's converged frame at its own focus; and every plane
// is sharper than in the frame focused on any other.
TEST(AllInFocus, EachPlaneIsItsConvergedFrameInFocus) {
    const ViewSettings settings = Settings(1.0f);
    const Rendered sharp = AllInFocus(settings, AllInFocusStep(Sample(), settings, kWidth, kHeight));
    ASSERT_FALSE(sharp.pixels.empty());
    // The blur of a point on a plane of disparity d focused at D spans
    // |d - D| x 4 camera steps in radius; at most 3.5 samples here.
    constexpr double kMargin = 4.0;
    const double centre = 0.5 * (kGrid.uCount - 1);
    for (int layer = 0; layer < kSampleLayerCount; ++layer) {
        const double d = SampleLayers()[layer].disparity;
        SCOPED_TRACE(SampleLayers()[layer].name);
        const auto inside = [&](std::int32_t j, std::int32_t i) {
            const double S = SampleS(j), T = SampleT(i);
            for (const double dS : {-kMargin, 0.0, kMargin})
                for (const double dT : {-kMargin, 0.0, kMargin})
                    if (LayerAt(kGrid, centre, centre, S + dS, T + dT) != layer) return false;
            return true;
        };
        const Difference own = Compare(sharp.pixels, Converged(settings, d), inside);
        std::printf("%s: from its converged frame in focus at most %d levels, %.4f on average\n",
                    SampleLayers()[layer].name, own.largest, own.mean);
        EXPECT_LE(own.largest, 1);
        EXPECT_LT(own.mean, 0.05);
        for (int other = 0; other < kSampleLayerCount; ++other) {
            if (other == layer) continue;
            const Difference elsewhere =
                Compare(sharp.pixels, Converged(settings, SampleLayers()[other].disparity), inside);
            std::printf("  from the frame in focus at %s: %.4f\n", SampleLayers()[other].name, elsewhere.mean);
            EXPECT_GT(elsewhere.mean, 4 * own.mean + 0.5) << "focused at " << SampleLayers()[other].name;
        }
    }
}

// A frame whose camera lies between the map's cameras sees each point moved
// by its disparity per camera step: a square of disparity 6 on a plane of
// 0, seen half a step left and a quarter step up of the centre camera,
// lies 3 samples further right and 1.5 further down (against the camera),
// and the pixels take the disparity the frame's camera sees there.
TEST(AllInFocus, PixelsTakeTheDisparityTheirCameraSees) {
    constexpr SampleGrid grid{40, 40, 9, 9};
    const std::vector<Rgb8> samples(std::size_t(grid.sCount) * grid.tCount * grid.uCount * grid.vCount);
    const CLightField lightField(SampleHeader(grid), samples.data(), samples.size());
    const auto inSquare = [](double S, double T) { return S >= 12 && S < 24 && T >= 10 && T < 20; };
    std::vector<float> map(std::size_t(grid.sCount) * grid.tCount);
    for (std::int32_t t = 0; t < grid.tCount; ++t)
        for (std::int32_t s = 0; s < grid.sCount; ++s) map[std::size_t(t) * grid.sCount + s] = inSquare(s, t) ? 6 : 0;

    // Where the map's camera saw a point: on the square or on the plane, two
    // samples or more from the square's edges (where the sample grid blurs
    // them). What the square hides from the map's camera, the frame's sees
    // as plane.
    const auto within = [&](double s, double t) { return inSquare(s + 2, t + 2) && inSquare(s - 2, t - 2); };
    const auto clear = [&](double s, double t) {
        return !inSquare(s + 2, t + 2) && !inSquare(s - 2, t - 2) && !inSquare(s + 2, t - 2) && !inSquare(s - 2, t + 2);
    };
    for (const int interpolation : {1, 0}) {
        SCOPED_TRACE(interpolation ? "interpolated" : "lower corner");
        ViewSettings settings = Settings(1.0f);
        settings.interpolationEnabled = interpolation;
        // u = (0.5 - Translate X) x 8 = 4.5, v = (0.5 - Translate Y) x 8 = 4.25.
        settings.translateX = -0.0625f;
        settings.translateY = 0.03125f;
        const std::vector<float> pixels =
            PixelDisparities(lightField, settings, grid.sCount, grid.tCount, ViewDisparity{map.data(), 40, 40, 4, 4});
        ASSERT_EQ(pixels.size(), map.size());
        long wrong = 0;
        for (std::int32_t i = 0; i < grid.tCount; ++i)
            for (std::int32_t j = 0; j < grid.sCount; ++j) {
                const double S = (grid.sCount - 1.0) * double(float(j / 40.0));
                const double T = (grid.tCount - 1.0) * (1.0 - double(float(i / 40.0)));
                const bool square = within(S - 3, T - 1.5);
                const bool plane = clear(S - 3, T - 1.5) && (clear(S, T) || within(S, T));
                const float d = pixels[std::size_t(i) * grid.sCount + j];
                if ((square && d != 6.0f) || (plane && d != 0.0f)) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << j << ", " << i << ") at sample (" << S << ", " << T << "): " << d;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The stack spans its range in even steps no wider than asked, both ends
// included; a span of one disparity, or a step that blurs nothing, is one
// frame.
TEST(AllInFocus, StackSpansTheRangeInEvenSteps) {
    const struct {
        FocusSpan span;
        std::vector<double> stack;
    } cases[] = {
        {{0.0, 1.0, 0.25}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {{0.0, 1.0, 0.3}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {{-1.0, 1.0, 2.0}, {-1.0, 1.0}},
        {{0.5, 0.5, 0.1}, {0.5}},
        {{0.0, 1.0, std::numeric_limits<double>::infinity()}, {0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.span.from) + " to " + std::to_string(c.span.to) + " by " +
                     std::to_string(c.span.step));
        const std::vector<double> stack = FocusStack(c.span);
        ASSERT_EQ(stack.size(), c.stack.size());
        for (std::size_t k = 0; k < stack.size(); ++k) EXPECT_NEAR(stack[k], c.stack[k], 1e-12) << k;
    }
}

// A scene of four planes needs only the frames either side of each plane's
// disparity; a header without focus and the sizes the renderer cannot take
// are taken care of.
TEST(AllInFocus, RendersOnlyTheFramesItsPixelsBlend) {
    const ViewSettings settings = Settings(1.0f);
    const double step = AllInFocusStep(Sample(), settings, kWidth, kHeight);
    const Rendered sharp = AllInFocus(settings, step);
    EXPECT_LE(sharp.frames, 2u * kSampleLayerCount);
    EXPECT_GT(FocusStack(FocusSpan{0.125, 1.0, step}).size(), 2u * kSampleLayerCount);

    // A header that focuses no disparity (no refocus numerator) renders the
    // still's frame, whatever the stack asks for, not a view of misses.
    LightFieldHeader unfocused = SampleHeader(kGrid);
    unfocused.refocusNumerator = 0.0f;
    const CLightField flat(unfocused, &Sample().samples[0], std::size_t(Sample().sampleCount));
    AllInFocusRenderer still(kWidth, kHeight);
    ASSERT_TRUE(still.Render(flat, settings, std::vector<float>(std::size_t(kWidth) * kHeight, 0.5f),
                             FocusSpan{0.125, 1.0, step}));
    ConvergedRenderer converged(kWidth, kHeight);
    ASSERT_TRUE(converged.Render(flat, settings));
    EXPECT_TRUE(std::equal(still.GetFrame().pixels, still.GetFrame().pixels + std::size_t(kWidth) * kHeight,
                           converged.GetFrame().pixels));

    AllInFocusRenderer empty(-1, 4);
    EXPECT_FALSE(empty.Render(Sample(), settings, {}, FocusSpan{0, 1, 0.1}));
    EXPECT_EQ(empty.GetFrame().pixels, nullptr);
    AllInFocusRenderer mismatched(4, 4);
    EXPECT_FALSE(mismatched.Render(Sample(), settings, std::vector<float>(15, 0.5f), FocusSpan{0, 1, 0.1}));
    EXPECT_EQ(mismatched.GetFrame().pixels, nullptr);
}

}  // namespace
