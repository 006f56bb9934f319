// The converged renderer against long progressive runs: for every case its
// frame must be at least as close to a 16384-pass frame as a 1024-pass frame
// is (RMS over all channels), on every SIMD target. The figures are printed
// for each case.

#include "render/core/ConvergedRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RandomLightFields.h"
#include "SampleScene.h"
#include "SimdTargets.h"
#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ConvergedKernels.h"
#include "render/core/PassBuffers.h"
#include "render/core/ProgressiveRenderer.h"

namespace {

constexpr std::int32_t kView = 24;  // the views are kView x kView
constexpr std::int32_t kLongRun = 16384;
constexpr std::int32_t kShortRun = 1024;

std::vector<Rgb8> ProgressiveFrame(const CLightField& lightField, const ViewSettings& settings, std::int32_t passes,
                                   std::uint32_t seed) {
    ApertureRandom::Seed(seed);
    ProgressiveRenderer renderer(kView, kView);
    for (std::int32_t pass = 0; pass < passes; ++pass) renderer.RenderPass(lightField, settings);
    const ProgressiveRenderer::Frame frame = renderer.GetFrame();
    return std::vector<Rgb8>(frame.pixels, frame.pixels + std::size_t(kView) * kView);
}

double Rms(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b) {
    double sum = 0.0;
    for (std::size_t p = 0; p < a.size(); ++p) {
        const int d[3] = {a[p].r - b[p].r, a[p].g - b[p].g, a[p].b - b[p].b};
        for (const int x : d) sum += double(x) * x;
    }
    return std::sqrt(sum / (3.0 * double(a.size())));
}

// A small sample scene: 9 x 9 cameras of 40 x 40, its layers moving up to a
// sample per camera step.
std::shared_ptr<const CLightField> SmallSample() {
    static const std::shared_ptr<const CLightField> sample = RenderSampleLightField(SampleGrid{40, 40, 9, 9});
    return sample;
}

struct AccuracyCase {
    std::string name;
    std::shared_ptr<const CLightField> lightField;
    ViewSettings settings;
};

std::ostream& operator<<(std::ostream& os, const AccuracyCase& c) { return os << c.name; }

ViewSettings SliderSettings(int depthOfField, int focus, bool interpolation) {
    ViewSettings s;
    s.depthOfField = DepthOfFieldFromPosition(depthOfField);
    s.focalDistance = FocalDistanceFromPosition(focus);
    s.translateX = TranslateFromPosition(50);
    s.translateY = TranslateFromPosition(50);
    s.interpolationEnabled = interpolation ? 1 : 0;
    s.depthOfFieldEnabled = 1;
    return s;
}

std::vector<AccuracyCase> SampleCases() {
    std::vector<AccuracyCase> cases;
    for (const bool interpolation : {true, false})
        for (const int dof : {1, 3, 10})
            for (const int focus : {0, 5, 10}) {
                std::ostringstream name;
                name << "sample_dof" << dof << "_focus" << focus << (interpolation ? "_interpolated" : "_nearest");
                cases.push_back({name.str(), SmallSample(), SliderSettings(dof, focus, interpolation)});
            }
    return cases;
}

// Random light fields of random noise with random settings within the
// sliders' ranges, depth of field on, each in both interpolation modes. The
// headers are drawn until every count is at least 2 and every parameter is
// an ordinary one: the awkward ones make every ray miss, which the tests of
// the passes cover.
bool Ordinary(const LightFieldHeader& h) {
    const float parameters[] = {h.refocusDivisor, h.refocusNumerator, h.focusScale,
                                h.apertureScale,  h.sShiftDivisor,    h.tShiftDivisor};
    for (const float p : parameters)
        if (!(p >= 0.1f && p <= 4.0f)) return false;
    return h.sCount >= 2 && h.tCount >= 2 && h.uCount >= 2 && h.vCount >= 2;
}

std::vector<AccuracyCase> RandomCases() {
    static TempDir dir;
    std::vector<AccuracyCase> cases;
    std::mt19937 random(19);
    for (int n = 0; n < 20; ++n) {
        LightFieldHeader header;
        do header = RandomHeader(random);
        while (!Ordinary(header));
        ViewSettings settings = RandomSettings(random);
        settings.depthOfField = DepthOfFieldFromPosition(std::uniform_int_distribution<int>(1, 10)(random));
        settings.focalDistance = FocalDistanceFromPosition(std::uniform_int_distribution<int>(0, 10)(random));
        settings.translateX = TranslateFromPosition(std::uniform_int_distribution<int>(0, 100)(random));
        settings.translateY = TranslateFromPosition(std::uniform_int_distribution<int>(0, 100)(random));
        settings.depthOfFieldEnabled = 1;
        std::shared_ptr<const CLightField> lightField = RandomLightField(dir, header, random);
        for (const int interpolation : {1, 0}) {
            settings.interpolationEnabled = interpolation;
            std::ostringstream name;
            name << "random" << n << (interpolation ? "_interpolated" : "_nearest");
            cases.push_back({name.str(), lightField, settings});
        }
    }
    return cases;
}

class ConvergedAccuracy : public testing::TestWithParam<AccuracyCase> {};

TEST_P(ConvergedAccuracy, AtLeastAsCloseToALongRunAsAThousandPasses) {
    const AccuracyCase& c = GetParam();
    const CLightField& lightField = *c.lightField;
    const std::vector<Rgb8> longRun = ProgressiveFrame(lightField, c.settings, kLongRun, 1);
    const std::vector<Rgb8> shortRun = ProgressiveFrame(lightField, c.settings, kShortRun, 2);
    const double shortRms = Rms(shortRun, longRun);
    ForEachSimdTarget([&] {
        EXPECT_STREQ(ConvergedKernelTarget(), FastKernelTarget());
        ConvergedRenderer renderer(kView, kView);
        ASSERT_TRUE(renderer.Render(lightField, c.settings));
        const ConvergedRenderer::Frame frame = renderer.GetFrame();
        const std::vector<Rgb8> converged(frame.pixels, frame.pixels + std::size_t(kView) * kView);
        const double convergedRms = Rms(converged, longRun);
        std::printf("%-32s %-8s converged vs %d: %.4f   %d vs %d: %.4f\n", c.name.c_str(), ConvergedKernelTarget(),
                    kLongRun, convergedRms, kShortRun, kLongRun, shortRms);
        EXPECT_LE(convergedRms, shortRms) << c.name << ": " << lightField.sCount << "x" << lightField.tCount << "x"
                                          << lightField.uCount << "x" << lightField.vCount << ", " << c.settings;
    });
}

INSTANTIATE_TEST_SUITE_P(Sample, ConvergedAccuracy, testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Random, ConvergedAccuracy, testing::ValuesIn(RandomCases()),
                         [](const auto& info) { return info.param.name; });

// Without depth of field every pass gives the same frame, and the converged
// frame is that frame exactly; with it, the frame is the same for any number
// of threads, through both routes (resampled sums and quadrature).
TEST(ConvergedRenderer, IsThePinholePassWithoutDepthOfFieldAndTheSameOnAnyThreads) {
    const CLightField& lightField = *SmallSample();
    for (const bool interpolation : {true, false})
        for (const int dof : {1, 10}) {
            ViewSettings settings = SliderSettings(dof, 3, interpolation);
            SCOPED_TRACE(testing::Message() << settings);
            ConvergedRenderer one(kView, kView - 3, 1), three(kView, kView - 3, 3);
            ASSERT_TRUE(one.Render(lightField, settings));
            ASSERT_TRUE(three.Render(lightField, settings));
            const std::size_t n = std::size_t(kView) * (kView - 3);
            EXPECT_TRUE(std::equal(one.GetFrame().pixels, one.GetFrame().pixels + n, three.GetFrame().pixels));

            settings.depthOfFieldEnabled = 0;
            ASSERT_TRUE(one.Render(lightField, settings));
            ProgressiveRenderer pass(kView, kView - 3);
            pass.RenderPass(lightField, settings);
            EXPECT_TRUE(std::equal(one.GetFrame().pixels, one.GetFrame().pixels + n, pass.GetFrame().pixels));
        }
}

// Every SIMD target gives the scalar target's frame within a level, on a
// view whose rows are no whole number of vectors on any target (so that
// the kernels' vector and scalar parts both run), with and without the
// truncation losses, for the wide and a middling aperture.
TEST(ConvergedRenderer, AgreesOnEverySimdTarget) {
    constexpr std::int32_t kWidth = 21, kHeight = 13;
    for (const bool interpolation : {true, false})
        for (const int dof : {1, 3}) {
            const ViewSettings settings = SliderSettings(dof, 7, interpolation);
            SCOPED_TRACE(testing::Message() << settings);
            std::vector<std::vector<Rgb8>> frames;
            std::vector<std::string> targets;
            ForEachSimdTarget([&] {
                ConvergedRenderer renderer(kWidth, kHeight, 1);
                ASSERT_TRUE(renderer.Render(*SmallSample(), settings));
                const Rgb8* pixels = renderer.GetFrame().pixels;
                frames.emplace_back(pixels, pixels + std::size_t(kWidth) * kHeight);
                targets.emplace_back(ConvergedKernelTarget());
            });
            const auto scalar = std::find(targets.begin(), targets.end(), std::string("SCALAR"));
            ASSERT_NE(scalar, targets.end());
            const std::vector<Rgb8>& reference = frames[std::size_t(scalar - targets.begin())];
            for (std::size_t t = 0; t < frames.size(); ++t)
                for (std::size_t p = 0; p < reference.size(); ++p) {
                    const Rgb8 a = frames[t][p], b = reference[p];
                    EXPECT_LE(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}), 1)
                        << targets[t] << ", pixel " << p;
                }
        }
}

// An empty light field, or one whose rays never hit, gives a grey frame; a
// view too large to address gives an empty renderer. The view is wider
// than a vector on some targets and not a whole number of them on any.
TEST(ConvergedRenderer, IsGreyWhereNothingHitsAndEmptyForAnAbsurdSize) {
    const CLightField empty(LightFieldHeader{}, nullptr, 0);
    ViewSettings settings = SliderSettings(1, 5, true);
    constexpr std::int32_t kWidth = 11, kHeight = 4;
    constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
    ForEachSimdTarget([&] {
        for (const float aperture : {1.0f, 10.0f, 0.0f}) {
            settings.depthOfField = aperture;
            ConvergedRenderer renderer(kWidth, kHeight);
            ASSERT_TRUE(renderer.Render(empty, settings));
            for (std::size_t p = 0; p < kPixels; ++p) EXPECT_EQ(renderer.GetFrame().pixels[p], kNoSampleGrey) << p;
            ASSERT_TRUE(renderer.Render(*SmallSample(), settings));
            if (aperture == 0.0f) {
                for (std::size_t p = 0; p < kPixels; ++p) EXPECT_EQ(renderer.GetFrame().pixels[p], kNoSampleGrey) << p;
            }
        }
    });
    ConvergedRenderer absurd(-1, 5);
    EXPECT_FALSE(absurd.Render(*SmallSample(), settings));
    EXPECT_EQ(absurd.GetFrame().pixels, nullptr);
}

}  // namespace
