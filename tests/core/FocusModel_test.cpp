// The focus model: slider positions, focal distances, refocus gains and the
// disparities they bring into focus, and the ways back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "SampleScene.h"
#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/ViewSettings.h"

namespace {

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The slider's focal-distance mapping as the viewer has always formed it:
// the whole difference r - 5 first, then 2 to the power of that times 0.2.
float SliderFocalDistance(std::int32_t position) {
    const std::int64_t steps = std::int64_t(position) - 5;
    return static_cast<float>(std::pow(2.0, static_cast<double>(steps) * 0.2));
}

float SliderTranslate(std::int32_t position) {
    return static_cast<float>((static_cast<double>(position) - 50.0) * static_cast<double>(1.0f / 101.0f));
}

// Headers whose focus the model must describe: the sample's, one such as
// mirelo-pack writes for views of another aspect, and one with every float
// away from 1 and a shift divisor of the other sign.
struct FocusCase {
    const char* name;
    LightFieldHeader header;
};

LightFieldHeader Sample() {
    SampleGrid grid;
    return SampleHeader(grid);
}

LightFieldHeader Packed() {
    LightFieldHeader h;
    h.sCount = 640;
    h.tCount = 480;
    h.uCount = 9;
    h.vCount = 5;
    SetWrittenFocusTerms(h, 3.7, 1.25);
    return h;
}

LightFieldHeader Unusual() {
    LightFieldHeader h;
    h.sCount = 33;
    h.tCount = 20;
    h.uCount = 4;
    h.vCount = 7;
    h.refocusDivisor = 2.0f;
    h.refocusNumerator = 3.0f;
    h.focusScale = 0.75f;
    h.apertureScale = 0.5f;
    h.sShiftDivisor = 4.0f;
    h.tShiftDivisor = -3.0f;
    return h;
}

const FocusCase kCases[] = {{"sample", Sample()}, {"packed", Packed()}, {"unusual", Unusual()}};

const double kRealPositions[] = {0.0, 0.1, 1.0 / 3.0, 2.5, 4.999, 5.0, 6.75, 9.0, 9.9999, 10.0};

}  // namespace

TEST(FocusModel, WholePositionsMapAsTheSlidersAlwaysHave) {
    for (std::int32_t p = 0; p <= 10; ++p) {
        EXPECT_EQ(Bits(FocalDistanceAtPosition(p)), Bits(SliderFocalDistance(p))) << "position " << p;
        EXPECT_EQ(Bits(FocalDistanceFromPosition(p)), Bits(SliderFocalDistance(p))) << "position " << p;
        EXPECT_EQ(Bits(DepthOfFieldAtPosition(p)), Bits(float(p)));
    }
    // The whole of a 32-bit slider's range, where the old difference was
    // formed in 64 bits.
    for (const std::int32_t p :
         {-100, -1, 11, 1000, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(Bits(FocalDistanceFromPosition(p)), Bits(SliderFocalDistance(p))) << "position " << p;
        EXPECT_EQ(Bits(TranslateFromPosition(p)), Bits(SliderTranslate(p))) << "position " << p;
    }
    for (std::int32_t p = 0; p <= 100; ++p) {
        EXPECT_EQ(Bits(TranslateAtPosition(p)), Bits(SliderTranslate(p))) << "position " << p;
        EXPECT_EQ(Bits(TranslateFromPosition(p)), Bits(SliderTranslate(p))) << "position " << p;
    }
    EXPECT_EQ(double(FocalDistanceAtPosition(kFocusPositionMax)) / double(FocalDistanceAtPosition(kFocusPositionMin)),
              kFocusRangeRatio);
    EXPECT_EQ(FocalDistanceAtPosition(kFocusPositionMiddle), 1.0f);
}

TEST(FocusModel, RealPositionsRiseSmoothlyBetweenTheSteps) {
    float previous = 0.0f;
    for (int hundredths = 0; hundredths <= 1000; ++hundredths) {
        const double p = hundredths / 100.0;
        const float f = FocalDistanceAtPosition(p);
        EXPECT_GT(f, previous) << "position " << p;
        previous = f;
        // The float's rounding moves the position back by far less than a
        // step of the slider.
        EXPECT_NEAR(PositionOfFocalDistance(f), p, 1e-6) << "position " << p;
    }
    EXPECT_FLOAT_EQ(FocalDistanceAtPosition(2.5), float(std::pow(2.0, -0.5)));
    EXPECT_FLOAT_EQ(DepthOfFieldAtPosition(2.5), 2.5f);
    EXPECT_FLOAT_EQ(TranslateAtPosition(50.5), 0.5f / 101.0f);
}

TEST(FocusModel, DisparityAndPositionRoundTrip) {
    for (const FocusCase& c : kCases) {
        const FocusTerms terms = FocusTermsOf(c.header);
        for (const double p : kRealPositions) {
            const double d = InFocusDisparityAtPosition(terms, p);
            ASSERT_TRUE(std::isfinite(d)) << c.name << " position " << p;
            EXPECT_NEAR(PositionOfDisparity(terms, d), p, 1e-5) << c.name << " position " << p;
            const float f = FocalDistanceAtPosition(p);
            EXPECT_NEAR(FocalDistanceOfDisparity(terms, InFocusDisparity(terms, f)), f, 1e-6 * f) << c.name;
            EXPECT_NEAR(DisparityOfGain(terms, GainOfDisparity(terms, d)), d, 1e-12 * std::abs(d)) << c.name;
        }
        // Nearer planes have larger disparities, whatever their sign: the
        // disparity shrinks in size as the focal distance grows, by the
        // slider's range ratio from one end to the other.
        const double nearest = InFocusDisparityAtPosition(terms, kFocusPositionMin);
        const double farthest = InFocusDisparityAtPosition(terms, kFocusPositionMax);
        EXPECT_GT(std::abs(nearest), std::abs(farthest)) << c.name;
        EXPECT_NEAR(nearest / farthest, kFocusRangeRatio, 1e-6) << c.name;
    }
}

// The sample's header focuses its near, middle and far planes at positions
// 0, 5 and 10: the disparities the scene is drawn with, not ones the model
// derives.
TEST(FocusModel, TheSampleFocusesItsPlanesAtTheEndsAndTheMiddle) {
    const FocusTerms terms = FocusTermsOf(Sample());
    const std::array<SampleLayer, kSampleLayerCount>& layers = SampleLayers();
    EXPECT_NEAR(InFocusDisparityAtPosition(terms, 0.0), layers[0].disparity, 1e-6);
    EXPECT_NEAR(InFocusDisparityAtPosition(terms, 5.0), layers[1].disparity, 1e-6);
    EXPECT_NEAR(InFocusDisparityAtPosition(terms, 10.0), layers[2].disparity, 1e-6);
    EXPECT_NEAR(PositionOfDisparity(terms, layers[1].disparity), 5.0, 1e-5);
}

// The written files' shortcut (disparity = middle / f) agrees with the full
// model on the header the same terms write, for views of any aspect; the
// importer reports its focus range by the one and the renderers focus by
// the other.
TEST(FocusModel, WrittenTermsFocusWhatTheShortcutSays) {
    const struct {
        std::int32_t width, height, columns, rows;
        double middle, aspect;
    } files[] = {
        {256, 256, 17, 17, 0.5, 1.0}, {640, 480, 9, 5, 3.7, 1.25}, {31, 900, 2, 13, -0.8, 0.5}, {5, 5, 1, 1, 2.0, 1.0}};
    for (const auto& file : files) {
        LightFieldHeader h;
        h.sCount = file.width;
        h.tCount = file.height;
        h.uCount = file.columns;
        h.vCount = file.rows;
        SetWrittenFocusTerms(h, file.middle, file.aspect);
        const FocusTerms terms = FocusTermsOf(h);
        for (const double p : kRealPositions) {
            const double shortcut = WrittenDisparityAtPosition(file.middle, p);
            EXPECT_NEAR(InFocusDisparityAtPosition(terms, p), shortcut, 1e-6 * std::abs(shortcut))
                << file.width << "x" << file.height << " position " << p;
            EXPECT_NEAR(WrittenMiddleDisparity(shortcut, p), file.middle, 1e-12 * std::abs(file.middle));
        }
    }
}

// Terms that focus no disparity give no position in the slider's range, so
// the tools refuse the disparity instead of rendering something else.
TEST(FocusModel, TermsThatFocusNothingGiveNoPosition) {
    LightFieldHeader none = Sample();
    none.refocusNumerator = 0.0f;
    LightFieldHeader flat = Sample();
    flat.sShiftDivisor = std::numeric_limits<float>::infinity();
    for (const LightFieldHeader& h : {none, flat}) {
        const double p = PositionOfDisparity(FocusTermsOf(h), 0.5);
        EXPECT_FALSE(p >= kFocusPositionMin && p <= kFocusPositionMax) << p;
    }
    // Disparity 0 is focused only infinitely far away.
    EXPECT_FALSE(std::isfinite(PositionOfDisparity(FocusTermsOf(Sample()), 0.0)));
}

// What the model calls in focus is what the aperture rays hold still: a
// light field of one plane at disparity -3 (its samples a ramp along that
// plane, which quadrilinear lookups reproduce exactly), seen through the
// whole camera grid at the position the model gives for -3, shows the same
// colour through every point of the aperture; two steps either side, it
// does not.
TEST(FocusModel, TheDisparityInFocusIsTheOneTheApertureHoldsStill) {
    LightFieldHeader h = CountsHeader(96, 2, 8, 2);
    h.refocusDivisor = 2.0f;
    h.refocusNumerator = 3.0f;
    h.focusScale = 0.75f;
    h.apertureScale = 0.5f;
    h.sShiftDivisor = 4.0f;
    h.tShiftDivisor = -3.0f;
    const double disparity = -3.0;
    TempDir dir;
    WriteFile(dir.File("plane.lf"), LightFieldBytes(h, [&](int s, int, int u, int) {
                  // A point at S in camera 0 shows at S + disparity x u in camera u.
                  const auto level = static_cast<std::uint8_t>(40.0 + s - disparity * u);
                  return Rgb8{level, 0, 0};
              }));
    const CLightField lf(dir.File("plane.lf"));
    ASSERT_EQ(lf.sampleCount, 96 * 2 * 8 * 2);

    const double position = PositionOfDisparity(FocusTermsOf(lf), disparity);
    ASSERT_GT(position, 2.0);
    ASSERT_LT(position, 8.0);
    const auto spread = [&](double p, int& hits) {
        const float focus = FocusArgument(FocalDistanceAtPosition(p), lf.focusScale);
        const float aperture = DepthOfFieldAtPosition(1.0) * lf.apertureScale;
        ApertureRandom::Seed(7);
        int low = 255, high = 0;
        hits = 0;
        for (int ray = 0; ray < 400; ++ray) {
            Rgb8 out{};
            if (!lf.TraceRay(0.5f, 0.5f, 0.0f, 0.0f, aperture, focus, 1, 1, out)) continue;
            ++hits;
            low = std::min(low, int(out.r));
            high = std::max(high, int(out.r));
        }
        return high - low;
    };
    int hits = 0;
    EXPECT_LE(spread(position, hits), 1) << "position " << position;
    EXPECT_GT(hits, 100);
    EXPECT_GT(spread(position - 2.0, hits), 4);
    EXPECT_GT(spread(position + 2.0, hits), 4);
}
