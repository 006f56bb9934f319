#include "analysis/VisibleRange.h"

#include <gtest/gtest.h>

#include "SyntheticScenes.h"

namespace {

std::optional<DisparityRange> RangeOf(const CLightField& field) {
    std::string why;
    const std::optional<DisparityMap> map = ComputeDisparityMap(field, DisparityOptions{}, why);
    EXPECT_TRUE(map) << why;
    return map ? VisibleDisparityRange(field, *map) : std::nullopt;
}

// The range ends on the nearest and farthest surfaces that show texture:
// the sample scene's near plane and textured background, and the backdrop
// scene's far object rather than its smooth backdrop at 0 (where the plane
// sweep's votes put the far end, at -0.08).
TEST(VisibleRange, EndsOnWhatFocusCanShow) {
    const struct {
        const char* name;
        SceneLightField field;
        double farthest, nearest;
    } cases[] = {
        {"sample scene", MakeSampleLightField(256, 9), 0.125, 1.0},
        {"backdrop", MakeSceneLightField(BackdropScene(128)), 0.75, 1.5},
    };
    for (const auto& c : cases) {
        const std::optional<DisparityRange> range = RangeOf(*c.field.field);
        ASSERT_TRUE(range) << c.name;
        EXPECT_NEAR(range->farthest, c.farthest, 0.25) << c.name << ": " << range->farthest << " to " << range->nearest;
        EXPECT_NEAR(range->nearest, c.nearest, 0.25) << c.name << ": " << range->farthest << " to " << range->nearest;
    }
    // The backdrop's far end is the object's, not the backdrop's.
    const std::optional<DisparityRange> backdrop = RangeOf(*cases[1].field.field);
    ASSERT_TRUE(backdrop);
    EXPECT_GT(backdrop->farthest, 0.5);
}

// The importer's estimate from the reduced views of the central row and
// column: the map's visible range where there is one, within 0.25 px of the
// sample scene's planes, and ending on the backdrop scene's far object.
TEST(VisibleRange, TheImportersEstimate) {
    const struct {
        const char* name;
        SceneLightField field;
        double farthest, nearest;
    } cases[] = {
        {"sample scene", MakeSampleLightField(256, 9), 0.125, 1.0},
        {"backdrop", MakeSceneLightField(BackdropScene(128)), 0.75, 1.5},
    };
    for (const auto& c : cases) {
        std::string source;
        const std::optional<DisparityRange> range = EstimateFocusRange(SweepOfLightField(*c.field.field), 4, source);
        ASSERT_TRUE(range) << c.name;
        EXPECT_NE(source.find("disparity map"), std::string::npos) << c.name << ": " << source;
        EXPECT_NEAR(range->farthest, c.farthest, 0.25) << c.name << ": " << range->farthest << " to " << range->nearest;
        EXPECT_NEAR(range->nearest, c.nearest, 0.25) << c.name << ": " << range->farthest << " to " << range->nearest;
    }
}

// A flat light field has nothing to focus on: no range.
TEST(VisibleRange, NoneForAFlatLightField) {
    const SceneLightField flat = MakeSceneLightField(
        Scene{"flat", 48, 5, {{-1e30f, -1e30f, 1e30f, 1e30f, 0.3f, 0, 0, Texture::Flat, 0x505050}}});
    std::string why;
    const std::optional<DisparityMap> map = ComputeDisparityMap(*flat.field, DisparityOptions{}, why);
    ASSERT_TRUE(map) << why;
    EXPECT_FALSE(VisibleDisparityRange(*flat.field, *map));
    std::string source;
    EXPECT_FALSE(EstimateFocusRange(SweepOfLightField(*flat.field), 2, source));
}

}  // namespace
