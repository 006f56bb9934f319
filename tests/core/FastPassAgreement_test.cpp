// The fast pass against the reference pass on small random light fields:
// every frame, the sums and counts behind it, and the aperture generator's
// state after the passes must be exactly the same.

#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "GuardedSampleMemory.h"
#include "RandomLightFields.h"
#include "ScopedSampleMemory.h"
#include "SimdTargets.h"
#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "render/core/ProgressiveRenderer.h"

namespace {

// One run: a view size, a seed and the settings of each pass in turn (a
// change restarts the sums).
struct PassRun {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t seed = 1;
    int threads = 1;      // of the fast pass
    bool halves = false;  // the fast pass through BeginPass and FinishPass
    std::vector<ViewSettings> passes;
};

PassRun RandomRun(std::mt19937& random) {
    PassRun run;
    run.width = std::uniform_int_distribution<std::int32_t>(1, 37)(random);
    run.height = std::uniform_int_distribution<std::int32_t>(1, 35)(random);
    run.seed = random();
    run.threads = std::uniform_int_distribution<int>(1, 3)(random);
    run.halves = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    ViewSettings settings = RandomSettings(random);
    const int passes = std::uniform_int_distribution<int>(1, 6)(random);
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0 && std::uniform_int_distribution<int>(0, 3)(random) == 0) settings = RandomSettings(random);
        run.passes.push_back(settings);
    }
    return run;
}

std::string Describe(const LightFieldHeader& header, const PassRun& run) {
    std::ostringstream os;
    os << header << "; view " << run.width << " x " << run.height << ", seed " << run.seed << ", " << run.threads
       << " threads" << (run.halves ? ", in halves" : "");
    for (std::size_t i = 0; i < run.passes.size(); ++i) os << "\n  pass " << i << ": " << run.passes[i];
    return os.str();
}

// What a renderer holds after a pass, and the generator's next draw.
struct Snapshot {
    std::vector<Rgb8> frame;
    std::vector<std::int32_t> sums;
    std::vector<std::int32_t> counts;
};

Snapshot Take(const ProgressiveRenderer& r) {
    const ProgressiveRenderer::Frame f = r.GetFrame();
    const std::size_t n = std::size_t(f.width) * std::size_t(f.height);
    return Snapshot{std::vector<Rgb8>(f.pixels, f.pixels + n),
                    std::vector<std::int32_t>(r.GetSums(), r.GetSums() + 3 * n),
                    std::vector<std::int32_t>(r.GetCounts(), r.GetCounts() + n)};
}

enum class PassKind { Reference, Fast };

// Every pass's snapshot, then the draw that follows the last pass.
std::vector<Snapshot> Render(const CLightField& lf, const PassRun& run, PassKind kind, int& nextDraw) {
    ApertureRandom::Seed(run.seed);
    ProgressiveRenderer renderer(run.width, run.height, kind == PassKind::Fast ? run.threads : 1);
    std::vector<Snapshot> snapshots;
    for (const ViewSettings& settings : run.passes) {
        if (kind == PassKind::Fast && run.halves) {
            renderer.BeginPass(lf, settings);
            EXPECT_TRUE(renderer.FinishPass());
        } else if (kind == PassKind::Fast) {
            renderer.RenderPass(lf, settings);
        } else {
            renderer.RenderReferencePass(lf, settings);
        }
        snapshots.push_back(Take(renderer));
    }
    nextDraw = ApertureRandom::Next();
    return snapshots;
}

// The first difference between two snapshot series, or "" when they agree.
std::string FirstDifference(const std::vector<Snapshot>& expected, const std::vector<Snapshot>& actual) {
    for (std::size_t pass = 0; pass < expected.size(); ++pass) {
        const Snapshot& e = expected[pass];
        const Snapshot& a = actual[pass];
        std::ostringstream os;
        for (std::size_t p = 0; p < e.frame.size(); ++p) {
            if (e.frame[p] != a.frame[p] || e.counts[p] != a.counts[p] ||
                std::memcmp(&e.sums[3 * p], &a.sums[3 * p], 3 * sizeof(std::int32_t)) != 0) {
                os << "pass " << pass << ", pixel " << p << ": frame " << e.frame[p] << " expected, " << a.frame[p]
                   << " got; count " << e.counts[p] << " expected, " << a.counts[p] << " got; red sum " << e.sums[3 * p]
                   << " expected, " << a.sums[3 * p] << " got";
                return os.str();
            }
        }
    }
    return "";
}

// The fast pass on every SIMD target against the reference pass.
void ExpectFastPassAgrees(const CLightField& lf, const LightFieldHeader& header, const PassRun& run) {
    int expectedDraw = 0;
    const std::vector<Snapshot> expected = Render(lf, run, PassKind::Reference, expectedDraw);
    ForEachSimdTarget([&] {
        int draw = 0;
        const std::vector<Snapshot> actual = Render(lf, run, PassKind::Fast, draw);
        const std::string difference = FirstDifference(expected, actual);
        EXPECT_EQ(difference, "") << Describe(header, run);
        EXPECT_EQ(draw, expectedDraw) << "the generator's state differs after the passes\n" << Describe(header, run);
    });
}

}  // namespace

TEST(FastPassAgreement, RandomLightFieldsSettingsAndPasses) {
    const ScopedSampleMemory guarded(GuardedSampleMemory());
    TempDir dir;
    std::mt19937 random(20261216);
    for (int field = 0; field < 120; ++field) {
        const LightFieldHeader header = RandomHeader(random);
        const std::unique_ptr<CLightField> lf = RandomLightField(dir, header, random);
        for (int run = 0; run < 4; ++run) {
            ExpectFastPassAgrees(*lf, header, RandomRun(random));
            if (HasFailure()) return;  // one scenario in full says more than a flood
        }
    }
}

TEST(FastPassAgreement, ViewerSizedViewOfARegularLightField) {
    const ScopedSampleMemory guarded(GuardedSampleMemory());
    // A larger view over a well-formed light field, in all four modes: many
    // rays land inside the grid and many cross its edges.
    TempDir dir;
    std::mt19937 random(7);
    const LightFieldHeader header = CountsHeader(23, 19, 5, 4);
    const std::unique_ptr<CLightField> lf = RandomLightField(dir, header, random);
    for (int interpolation : {0, 1})
        for (int aperture : {0, 1}) {
            PassRun run;
            run.width = 131;
            run.height = 67;
            run.seed = 99;
            ViewSettings settings;
            settings.depthOfField = 3.0f;
            settings.focalDistance = FocalDistanceFromPosition(3);
            settings.translateX = TranslateFromPosition(61);
            settings.translateY = TranslateFromPosition(44);
            settings.interpolationEnabled = interpolation;
            settings.depthOfFieldEnabled = aperture;
            run.passes.assign(5, settings);
            // Rows are shared out 16 at a time: 67 rows make five chunks, the
            // last one short.
            for (int threads : {1, 2, 3, 5}) {
                run.threads = threads;
                ExpectFastPassAgrees(*lf, header, run);
            }
        }
}

TEST(FastPassAgreement, AwkwardHeadersWithTheApertureOn) {
    const ScopedSampleMemory guarded(GuardedSampleMemory());
    // Headers whose rays leave the float range or turn NaN: a shift of s or t
    // by a huge amount must miss on an axis of one sample (0 x infinity is
    // NaN), where a clamp to the largest float would hit.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        int s, t, u, v;
        float refocusDivisor, refocusNumerator, focusScale, apertureScale, sShiftDivisor, tShiftDivisor;
    };
    const Case cases[] = {
        {1, 1, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f, tiny, tiny},
        {1, 4, 2, 3, 1.0f, 1e30f, 1.0f, 1.0f, 1.0f, -tiny},
        {4, 1, 3, 2, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {3, 3, 3, 3, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {3, 3, 3, 3, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {2, 3, 4, 2, 1.0f, 1.0f, 1.0f, kInf, -1.0f, 1.0f},
        {3, 2, 2, 4, -1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 1.0f},
        {1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 1e-30f, 1e-30f, 1e-30f},
    };
    TempDir dir;
    std::mt19937 random(3);
    for (const Case& c : cases) {
        LightFieldHeader header = CountsHeader(c.s, c.t, c.u, c.v);
        header.refocusDivisor = c.refocusDivisor;
        header.refocusNumerator = c.refocusNumerator;
        header.focusScale = c.focusScale;
        header.apertureScale = c.apertureScale;
        header.sShiftDivisor = c.sShiftDivisor;
        header.tShiftDivisor = c.tShiftDivisor;
        const std::unique_ptr<CLightField> lf = RandomLightField(dir, header, random);
        for (int interpolation : {0, 1}) {
            PassRun run;
            run.width = 19;
            run.height = 11;
            run.seed = 5;
            ViewSettings settings;
            settings.depthOfField = 2.0f;
            settings.focalDistance = 1.0f;
            settings.interpolationEnabled = interpolation;
            settings.depthOfFieldEnabled = 1;
            run.passes.assign(3, settings);
            ExpectFastPassAgrees(*lf, header, run);
        }
    }
}
