/*
 * Tests ComputeDisparityMap on synthetic light fields whose true disparity is known. A table of
 * option sets steps from a plain winner-takes-all sweep up to the default, then undoes one choice
 * at a time. Measure turns one row into DisparityOptions, computes the map, scores it against the
 * truth with ScoreDisparity and prints one line per scene and method. The other tests check three
 * things: light fields without structure give low confidence, one row of cameras still gives a map
 * while one camera does not, and the thread count leaves the result bit for bit the same.
 */
#include "analysis/DisparityMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

#include "SyntheticScenes.h"
#include "analysis/DisparityMetrics.h"

namespace {

// The choices measured, from the plain winner-takes-all sweep up to the
// default one step at a time, then the default with one choice undone.
struct Method {
    const char* name;
    CostViews views;
    CostAggregation aggregation;
    bool semiGlobal;
    bool subpixel;
    CostInterpolation interpolation;
    bool edgeMedian;
    // Copied as is into DisparityOptions::stepAtEdge; the rows use 0.25 or 0.125, and the row
    // names call 0.125 "1/8 px trials".
    double stepAtEdge;
    // Only the last row turns this on, so every other row measures the map without filling.
    bool fill;
};
constexpr auto kAll = CostViews::AllViews, kHalves = CostViews::HalfGrids;
constexpr auto kBilinear = CostInterpolation::Bilinear, kCubic = CostInterpolation::Cubic;
constexpr auto kGuided = CostAggregation::Guided;
// Rows 0 to 7 each add one choice to the row before. Rows 8 to 11 each take row 7 and change one
// field, and row 12 adds fill. Results come back in this order, so indices into them are row
// numbers.
const Method kMethods[] = {
    {"winner-takes-all, all views", kAll, CostAggregation::None, false, false, kBilinear, false, 0.25, false},
    {"+ half grids", kHalves, CostAggregation::None, false, false, kBilinear, false, 0.25, false},
    {"+ guided filter 5x5", kHalves, kGuided, false, false, kBilinear, false, 0.25, false},
    {"+ semi-global", kHalves, kGuided, true, false, kBilinear, false, 0.25, false},
    {"+ sub-pixel", kHalves, kGuided, true, true, kBilinear, false, 0.25, false},
    {"+ cubic reads", kHalves, kGuided, true, true, kCubic, false, 0.25, false},
    {"+ edge median", kHalves, kGuided, true, true, kCubic, true, 0.25, false},
    {"+ 1/8 px trials (default)", kHalves, kGuided, true, true, kCubic, true, 0.125, false},
    {"default, all views", kAll, kGuided, true, true, kCubic, true, 0.125, false},
    {"default, box 5x5", kHalves, CostAggregation::Box, true, true, kCubic, true, 0.125, false},
    {"default, no semi-global", kHalves, kGuided, false, true, kCubic, true, 0.125, false},
    {"default, no edge median", kHalves, kGuided, true, true, kCubic, false, 0.125, false},
    {"default + fill", kHalves, kGuided, true, true, kCubic, true, 0.125, true},
};
// Index of the "(default)" row in kMethods; it must move if rows are inserted above it.
constexpr std::size_t kDefault = 7;

// Copies every field of the row into a fresh DisparityOptions, so threads and any other field keep
// their default values.
DisparityScores Measure(const SceneLightField& scene, const Method& method, const char* name) {
    DisparityOptions options;
    options.views = method.views;
    options.aggregation = method.aggregation;
    options.subpixel = method.subpixel;
    options.fill = method.fill;
    options.semiGlobal = method.semiGlobal;
    options.interpolation = method.interpolation;
    options.edgeMedian = method.edgeMedian;
    options.stepAtEdge = method.stepAtEdge;
    std::string why;
    const std::optional<DisparityMap> map = ComputeDisparityMap(*scene.field, options, why);
    EXPECT_TRUE(map) << why;
    // A failed map is already recorded by EXPECT_TRUE; the worst scores stand in so the caller
    // still gets one entry per row and its indices stay aligned.
    if (!map) return DisparityScores{100.0, 1e9};
    const DisparityScores scores = ScoreDisparity(map->disparity, scene.truth);
    // The scene name is padded to 20 columns and the method name to 28, so the printed rows line
    // up.
    std::printf("%-20s %-28s BadPix(0.07) %6.2f %%  MSE x 100 %7.3f\n", name, method.name, scores.badPix,
                scores.mseTimes100);
    return scores;
}

// The HCI benchmark's measures on the sample scene at 9 x 9 x 256^2, and on
// scenes with a slanted plane, occluding edges, thin objects and a flat
// panel at 9 x 9 x 128^2, for every method (printed). The default must beat
// the plain sweep everywhere, and meet the aims on the sample scene:
// BadPix(0.07) at most 3 % and MSE x 100 at most 0.5 (2.0 % and 0.37 when
// written).
TEST(DisparityMap, QualityOnScenesOfKnownDepth) {
    // Only requires the default's bad-pixel share to be below the plain sweep's (row 0); the MSE
    // is only printed unless the caller checks it.
    auto measureAll = [](const SceneLightField& field, const char* name) {
        std::vector<DisparityScores> scores;
        for (const Method& method : kMethods) scores.push_back(Measure(field, method, name));
        EXPECT_LT(scores[kDefault].badPix, scores[0].badPix) << name;
        return scores;
    };
    // 256 x 256 views on a 9 x 9 camera grid; the absolute aims below hold only for this scene.
    const std::vector<DisparityScores> sample = measureAll(MakeSampleLightField(256, 9), "sample scene");
    EXPECT_LE(sample[kDefault].badPix, 3.0);
    EXPECT_LE(sample[kDefault].mseTimes100, 0.5);
    for (const Scene& scene : TestScenes(128)) measureAll(MakeSceneLightField(scene), scene.name.c_str());
}

// Flat and noise light fields have nothing that matches: low confidence.
TEST(DisparityMap, LowConfidenceWithoutStructure) {
    std::mt19937 random(7);
    for (const bool noise : {false, true}) {
        // Used only for its name in failure messages; the light field below is built from samples
        // filled directly, not rendered from this scene.
        Scene scene{noise ? "noise" : "flat", 48, 5, {}};
        std::vector<Rgb8> samples(std::size_t(48) * 48 * 25, Rgb8{90, 90, 90});
        if (noise)
            for (Rgb8& c : samples) c = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
        // Rendered only to reuse its header's refocus, focus, aperture and shift values; its
        // samples are not used.
        const SceneLightField shape = MakeSceneLightField(Scene{"", 48, 5, {{-1e30f, -1e30f, 1e30f, 1e30f, 0, 0, 0}}});
        // 48 x 48 views on a 5 x 5 grid, which matches the 48 * 48 * 25 samples filled above.
        const CLightField field(
            LightFieldHeader{48, 48, 5, 5, shape.field->refocusDivisor, shape.field->refocusNumerator,
                             shape.field->focusScale, shape.field->apertureScale, shape.field->sShiftDivisor,
                             shape.field->tShiftDivisor},
            samples.data(), samples.size());
        std::string why;
        const std::optional<DisparityMap> map = ComputeDisparityMap(field, DisparityOptions{}, why);
        ASSERT_TRUE(map) << why;
        const double mean =
            std::accumulate(map->confidence.begin(), map->confidence.end(), 0.0) / map->confidence.size();
        EXPECT_LT(mean, 0.25) << scene.name;
        EXPECT_NE(map->rangeSource.find("no clear disparity"), std::string::npos) << scene.name;
    }
}

// One row of cameras gives horizontal disparity only, and it is measured;
// one camera gives no map, with the reason.
TEST(DisparityMap, OneRowOrOneCamera) {
    Scene scene = TestScenes(64)[1];
    SceneLightField grid = MakeSceneLightField(scene);
    const CLightField& f = *grid.field;
    const std::size_t viewSize = std::size_t(f.sCount) * std::size_t(f.tCount);
    LightFieldHeader row{f.sCount,         f.tCount,           f.uCount,     1,
                         f.refocusDivisor, f.refocusNumerator, f.focusScale, f.apertureScale,
                         f.sShiftDivisor,  f.tShiftDivisor};
    // Views are stored a row of cameras at a time, uCount views of viewSize samples each, so the
    // centre row starts at viewSize * uCount * (vCount / 2); on a 9 x 9 grid that is row 4.
    const Rgb8* centreRow = &f.samples[viewSize * std::size_t(f.uCount) * std::size_t(f.vCount / 2)];
    const CLightField oneRow(row, centreRow, viewSize * std::size_t(f.uCount));
    std::string why;
    const std::optional<DisparityMap> map = ComputeDisparityMap(oneRow, DisparityOptions{}, why);
    ASSERT_TRUE(map) << why;
    // A looser bound than on full grids, since one row only has horizontal parallax to match.
    EXPECT_LT(ScoreDisparity(map->disparity, grid.truth).badPix, 20.0);

    LightFieldHeader single = row;
    single.uCount = 1;
    const CLightField oneCamera(single, centreRow, viewSize);
    // The same row header with uCount 1 sees only the first view of the centre row; why is
    // overwritten with the new reason.
    EXPECT_FALSE(ComputeDisparityMap(oneCamera, DisparityOptions{}, why));
    EXPECT_NE(why.find("one camera"), std::string::npos) << why;
}

// Any number of threads gives the same map.
TEST(DisparityMap, ThreadsDoNotChangeTheMap) {
    const SceneLightField field = MakeSceneLightField(TestScenes(48)[1]);
    DisparityOptions options;
    options.threads = 1;
    std::string why;
    const std::optional<DisparityMap> one = ComputeDisparityMap(*field.field, options, why);
    options.threads = 5;
    const std::optional<DisparityMap> five = ComputeDisparityMap(*field.field, options, why);
    ASSERT_TRUE(one && five);
    // Exact equality, not a tolerance: 1 and 5 threads must give identical disparity and
    // confidence.
    EXPECT_EQ(one->disparity, five->disparity);
    EXPECT_EQ(one->confidence, five->confidence);
}

}  // namespace
