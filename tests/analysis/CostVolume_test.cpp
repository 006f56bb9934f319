#include "analysis/CostVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "SampleScene.h"
#include "SyntheticScenes.h"

namespace {

// Costs are means of grey differences (0 to 255) over up to 80 views; the
// fast slice sums in float in another order than the reference's double.
constexpr float kTolerance = 2e-3f;

// Random light fields of every shape the map meets: one row, one column,
// even and odd grids, off-centre references, candidates of either sign.
TEST(CostVolume, FastSliceMatchesTheReference) {
    std::mt19937 random(20261217);
    for (int trial = 0; trial < 40; ++trial) {
        const std::int32_t columns = std::uniform_int_distribution<>(1, 5)(random);
        const std::int32_t rows = std::uniform_int_distribution<>(columns == 1 ? 2 : 1, 5)(random);
        const std::int32_t s = std::uniform_int_distribution<>(3, 23)(random),
                           t = std::uniform_int_distribution<>(3, 23)(random);
        LightFieldHeader header =
            SampleHeader(SampleGrid{std::max(s, 2), std::max(t, 2), std::max(columns, 2), std::max(rows, 2)});
        header.uCount = columns;
        header.vCount = rows;
        std::vector<Rgb8> samples(std::size_t(s) * t * columns * rows);
        for (Rgb8& c : samples) c = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
        const CLightField field(header, samples.data(), samples.size());
        ASSERT_GT(field.sampleCount, 0);

        const std::int32_t u = std::uniform_int_distribution<>(0, columns - 1)(random);
        const std::int32_t v = std::uniform_int_distribution<>(0, rows - 1)(random);
        const double low = std::uniform_real_distribution<>(-3.0, 1.0)(random);
        const DisparityRange range{low, low + std::uniform_real_distribution<>(0.1, 3.0)(random)};
        DisparityViews views;
        ASSERT_EQ(MakeDisparityViews(field, u, v, range, 0.37, views), "");
        for (CostViews mode : {CostViews::AllViews, CostViews::HalfGrids}) {
            CostSliceMaker fast(views, mode);
            std::vector<float> got(std::size_t(s) * t), want(got.size());
            for (std::size_t k = 0; k < views.candidates.size(); ++k) {
                fast.Make(k, got.data());
                ReferenceCostSlice(views, mode, k, want.data());
                for (std::size_t p = 0; p < got.size(); ++p)
                    ASSERT_NEAR(got[p], want[p], kTolerance)
                        << columns << " x " << rows << " cameras of " << s << " x " << t << ", reference (" << u << ", "
                        << v << "), mode " << int(mode) << ", disparity " << views.candidates[k] << ", pixel "
                        << p % std::size_t(s) << ", " << p / std::size_t(s);
            }
        }
    }
}

// A point at disparity d costs least within a trial of d (bilinear reads of
// the texture leave a little cost at d itself): a textured square before a
// textured wall, away from the square's edges.
TEST(CostVolume, LowestAtTheTrueDisparity) {
    const SceneLightField scene = MakeSceneLightField(TestScenes(64)[1]);
    DisparityViews views;
    ASSERT_EQ(MakeDisparityViews(*scene.field, 4, 4, DisparityRange{-1.0, 2.0}, 0.1, views), "");
    ASSERT_EQ(views.others.size(), 80u);
    for (CostViews mode : {CostViews::AllViews, CostViews::HalfGrids}) {
        CostSliceMaker fast(views, mode);
        std::vector<std::vector<float>> slices(views.candidates.size(), std::vector<float>(64 * 64));
        for (std::size_t k = 0; k < slices.size(); ++k) fast.Make(k, slices[k].data());
        for (const std::size_t pixel :
             {std::size_t(5 * 64 + 5), std::size_t(32 * 64 + 32), std::size_t(60 * 64 + 50)}) {
            std::size_t best = 0;
            for (std::size_t k = 1; k < slices.size(); ++k)
                if (slices[k][pixel] < slices[best][pixel]) best = k;
            EXPECT_NEAR(views.candidates[best], scene.truth[pixel], 0.101)
                << "pixel " << pixel % 64 << ", " << pixel / 64 << ", mode " << int(mode);
        }
    }
}

TEST(CostVolume, NoMapWithoutParallaxOrSamples) {
    LightFieldHeader header = SampleHeader(SampleGrid{8, 8, 2, 2});
    header.uCount = header.vCount = 1;
    std::vector<Rgb8> samples(64, Rgb8{1, 2, 3});
    const CLightField one(header, samples.data(), samples.size());
    DisparityViews views;
    EXPECT_NE(MakeDisparityViews(one, 0, 0, DisparityRange{0, 1}, 0.1, views).find("one camera"), std::string::npos);
    LightFieldHeader none = header;
    none.sCount = 0;
    const CLightField empty(none, nullptr, 0);
    EXPECT_NE(MakeDisparityViews(empty, 0, 0, DisparityRange{0, 1}, 0.1, views).find("no samples"), std::string::npos);
}

}  // namespace
