// Focusing where the view is clicked: the position nearest in disparity,
// the sweep about the point, the banded disparity map and its reading, on
// the sample scene, whose planes' disparities are known.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "SampleScene.h"
#include "app/BandedDisparityMap.h"
#include "app/ClickFocus.h"
#include "app/LocalDisparitySweep.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"

namespace {

// The sample scene's light field, made in memory.
std::unique_ptr<CLightField> SampleField(std::int32_t width, std::int32_t height, std::int32_t cameras) {
    return RenderSampleLightField(SampleGrid{width, height, cameras, cameras});
}

// A point inside each plane of the sample scene, well away from its edges,
// in the centre camera's view coordinates (x right, y up, -0.5 to 0.5), and
// the position that focuses it: near 1 px per step at 0, middle 0.5 at 5,
// far 0.25 at 10, and the background, 0.125, beyond the far end, at 10.
struct PlanePoint {
    const char* name;
    double x, y;
    double disparity;
    int position;
};
const PlanePoint kPlanes[] = {
    {"near", -0.28, -0.27, 1.0, 0},
    {"middle", 0.0, -0.2, 0.5, 5},
    {"far", 0.3, 0.3, 0.25, 10},
    {"background", 0.45, -0.45, 0.125, 10},
};

// Where the plane point shows from the view point of the sliders: moved
// against the camera's offset from the centre by the plane's disparity.
LightFieldPoint SeenFrom(const CLightField& field, const PlanePoint& plane, const ViewPoint& at) {
    const double centreU = 0.5 * (field.uCount - 1), centreV = 0.5 * (field.vCount - 1);
    LightFieldPoint p;
    p.column = (plane.x + 0.5) * (field.sCount - 1) - plane.disparity * (at.u - centreU);
    p.row = (0.5 - plane.y) * (field.tCount - 1) + plane.disparity * (at.v - centreV);
    return p;
}

FocusTerms SampleTerms() { return FocusTermsOf(SampleHeader(SampleGrid{})); }

TEST(ClickFocus, ThePositionIsTheOneNearestInDisparity) {
    const FocusTerms sample = SampleTerms();
    LightFieldHeader mirrored = SampleHeader(SampleGrid{});
    mirrored.sShiftDivisor = -mirrored.sShiftDivisor;  // u running left to right: disparities in focus negative
    struct Case {
        const char* what;
        FocusTerms terms;
        double disparity;
        std::optional<int> position;
    };
    const Case cases[] = {
        {"the near plane", sample, 1.0, 0},
        {"the middle plane", sample, 0.5, 5},
        {"the far plane", sample, 0.25, 10},
        {"beyond the near end", sample, 7.0, 0},
        {"beyond the far end", sample, -3.0, 10},
        // Between positions 1 (0.871) and 2 (0.758), nearer 2 in disparity,
        // though its real position, 1.49, rounds to 1.
        {"nearer 2 in disparity", sample, 0.813, 2},
        {"nearer 1 in disparity", sample, 0.816, 1},
        {"negative disparities in focus", FocusTermsOf(mirrored), -0.5, 5},
        {"not a number", sample, std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<int> got = NearestFocusPosition(c.terms, c.disparity);
        EXPECT_EQ(got, c.position) << c.what << ": disparity " << c.disparity << " -> "
                                   << (got ? std::to_string(*got) : "none");
    }

    // A header that focuses one disparity at every position, or none.
    LightFieldHeader flat = SampleHeader(SampleGrid{});
    flat.refocusNumerator = 0.0f;
    EXPECT_EQ(NearestFocusPosition(FocusTermsOf(flat), 0.0), std::nullopt);
    EXPECT_FALSE(FocusedDisparities(FocusTermsOf(flat)));
    EXPECT_FALSE(FocusedDisparities(FocusTermsOf(LightFieldHeader{})));
}

TEST(ClickFocus, TheFocusedDisparitiesReachAPositionPastEachEnd) {
    const std::optional<DisparityRange> range = FocusedDisparities(SampleTerms());
    ASSERT_TRUE(range);
    const double near1 = InFocusDisparityAtPosition(SampleTerms(), 1.0);
    const double far9 = InFocusDisparityAtPosition(SampleTerms(), 9.0);
    EXPECT_NEAR(range->nearest, 1.0 + (1.0 - near1), 1e-9);
    EXPECT_NEAR(range->farthest, 0.25 - (far9 - 0.25), 1e-9);
}

TEST(ClickFocus, AFramePixelIsLookedUpWhereTheRendererLooksItUp) {
    // A 200 x 100 frame of a 101 x 51 light field: column j at j / 200 of
    // the 100 columns' span; row y from the top at (y + 1) / 100 of the 50
    // rows' span, since the renderer counts rows from the bottom.
    const FittedFrame frame{10, 20, 200, 100};
    struct Case {
        std::int32_t x, y;
        std::optional<double> column, row;
    };
    const Case cases[] = {
        {0, 0, 0.0, 0.5}, {100, 49, 50.0, 25.0}, {199, 99, 99.5, 50.0}, {-1, 0, {}, {}}, {0, 100, {}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<LightFieldPoint> p = FramePixelToLightField(frame, c.x, c.y, 101, 51);
        ASSERT_EQ(p.has_value(), c.column.has_value()) << c.x << ", " << c.y;
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->column, *c.column) << c.x << ", " << c.y;
        EXPECT_DOUBLE_EQ(p->row, *c.row) << c.x << ", " << c.y;
    }
}

// The sweep and the map, each from the centre and from a view point off
// it, find each plane's disparity and so its position.
class ClickFocusOnSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_field = SampleField(96, 160, 9).release();
        s_range = *FocusedDisparities(FocusTermsOf(*s_field));
    }
    static void TearDownTestSuite() { delete s_field; }
    static CLightField* s_field;
    static DisparityRange s_range;
};
CLightField* ClickFocusOnSample::s_field = nullptr;
DisparityRange ClickFocusOnSample::s_range;

const int kViewPoints[][2] = {{50, 50}, {20, 80}, {100, 0}};  // Translate X and Y

TEST_F(ClickFocusOnSample, TheSweepAboutThePointFindsEachPlane) {
    const CLightField& field = *s_field;
    for (const auto& sliders : kViewPoints)
        for (const PlanePoint& plane : kPlanes) {
            const ViewPoint at = ViewPointOfSliders(field, sliders[0], sliders[1]);
            const LightFieldPoint p = SeenFrom(field, plane, at);
            const std::optional<double> d = LocalSweepDisparity(field, 1.0, at, p, s_range);
            ASSERT_TRUE(d) << plane.name << " from " << sliders[0] << ", " << sliders[1];
            // The background lies beyond the trials: the farthest one is its best.
            const double expected = std::max(plane.disparity, s_range.farthest);
            EXPECT_NEAR(*d, expected, 0.03) << plane.name << " from " << sliders[0] << ", " << sliders[1];
            EXPECT_EQ(NearestFocusPosition(FocusTermsOf(field), *d), plane.position)
                << plane.name << " from " << sliders[0] << ", " << sliders[1] << ": disparity " << *d;
        }
}

TEST_F(ClickFocusOnSample, TheBandedMapIsTheWholeMapAndReadsEachPlane) {
    const CLightField& field = *s_field;
    const std::atomic<bool> go{false};
    ASSERT_LT(4 * BandMargin(field, s_range), field.tCount) << "the premise: more than one band";
    const std::optional<DisparityMap> banded = BandedDisparityMap(field, s_range, go);
    ASSERT_TRUE(banded);
    std::string why;
    const std::optional<DisparityMap> whole = ComputeDisparityMap(field, BandedMapOptions(s_range), why);
    ASSERT_TRUE(whole) << why;
    ASSERT_EQ(banded->disparity.size(), whole->disparity.size());
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t p = 0; p < whole->disparity.size(); ++p) {
        const double diff = std::abs(double(banded->disparity[p]) - double(whole->disparity[p])) +
                            std::abs(double(banded->confidence[p]) - double(whole->confidence[p]));
        if (diff > worst) worst = diff, at = p;
    }
    EXPECT_LT(worst, 1e-3) << "at column " << at % std::size_t(field.sCount) << ", row "
                           << at / std::size_t(field.sCount);

    for (const auto& sliders : kViewPoints)
        for (const PlanePoint& plane : kPlanes) {
            const ViewPoint from = ViewPointOfSliders(field, sliders[0], sliders[1]);
            const std::optional<double> d = MapDisparityAt(*banded, 1.0, from, SeenFrom(field, plane, from));
            ASSERT_TRUE(d) << plane.name;
            EXPECT_EQ(NearestFocusPosition(FocusTermsOf(field), *d), plane.position)
                << plane.name << " from " << sliders[0] << ", " << sliders[1] << ": disparity " << *d;
        }
}

TEST_F(ClickFocusOnSample, AStoppedMapIsNone) {
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(BandedDisparityMap(*s_field, s_range, stop));
}

TEST(ClickFocus, NoParallaxOrNoTextureGivesNoDisparity) {
    const DisparityRange range{0.2, 1.2};
    const LightFieldPoint centre{16.0, 16.0};
    // One camera.
    LightFieldHeader single = SampleHeader(SampleGrid{32, 32, 2, 2});
    single.uCount = single.vCount = 1;
    std::vector<Rgb8> view(32 * 32, Rgb8{10, 200, 30});
    const CLightField lone(single, view.data(), view.size());
    EXPECT_FALSE(LocalSweepDisparity(lone, 1.0, ViewPoint{}, centre, range));
    const std::atomic<bool> go{false};
    EXPECT_FALSE(BandedDisparityMap(lone, range, go));
    // A flat grey light field: nothing to match.
    const SampleGrid grid{32, 32, 5, 5};
    std::vector<Rgb8> flat(32 * 32 * 25, Rgb8{90, 90, 90});
    const CLightField grey(SampleHeader(grid), flat.data(), flat.size());
    EXPECT_FALSE(LocalSweepDisparity(grey, 1.0, ViewPoint{2.0, 2.0}, centre, range));
    // No samples.
    const CLightField empty{std::string()};
    EXPECT_FALSE(LocalSweepDisparity(empty, 1.0, ViewPoint{}, centre, range));
    EXPECT_FALSE(BandedDisparityMap(empty, range, go));
}

}  // namespace
