#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ImportFixtures.h"
#include "TempDir.h"
#include "import/ImportLightField.h"

namespace {

// A white square on black, at the same place in every view: disparity 0.
RgbImage SquareView() {
    RgbImage view = FlatView(48, 32, 0);
    for (int y = 12; y < 18; ++y)
        for (int x = 20; x < 26; ++x) view.pixels[std::size_t(y) * 48 + std::size_t(x)] = Rgb8{255, 255, 255};
    return view;
}

ImportedLightField Import(const std::string& folder, const ImportOptions& options) {
    ImportedLightField field;
    std::string error;
    EXPECT_TRUE(ImportLightField(folder, options, field, error)) << error;
    return field;
}

// The shear moves each view against its camera's offset from the centre:
// o pixels per camera step (as found) left for a camera to the right, and
// down for one above, which adds o to every disparity. Views decoded
// straight into place, cropped and resampled are sheared alike.
TEST(ImportShear, MovesEachViewByItsCameraOffset) {
    TempDir dir;
    const std::string folder = dir.File("views");
    std::filesystem::create_directory(folder);
    WriteCameraArray(folder, 3, 3, [](std::int32_t, std::int32_t) { return SquareView(); });
    struct Case {
        const char* what;
        std::int32_t cropWidth, width;  // 0: none
        double scale;                   // written pixels per pixel as found
    };
    const Case cases[] = {
        {"decoded into place", 0, 0, 1.0},
        {"cropped", 40, 0, 1.0},
        {"resampled to half", 0, 24, 0.5},
    };
    for (const Case& c : cases) {
        ImportOptions options;
        options.disparity = DisparityRange{-1.0, 1.0};
        options.threads = 2;
        if (c.cropWidth > 0) {
            options.cropX = 4, options.cropY = 4, options.cropWidth = c.cropWidth, options.cropHeight = 24;
        }
        if (c.width > 0) options.width = c.width, options.height = 16;
        const ImportedLightField sheared = Import(folder, options);
        options.shear = false;
        const ImportedLightField still = Import(folder, options);
        ASSERT_TRUE(sheared.samples && still.samples) << c.what;
        const double o = sheared.summary.shear;
        ASSERT_NEAR(o, 5.0 / 3.0, 1e-9) << c.what;  // -1 + o = (1 + o) / 4
        EXPECT_EQ(still.summary.shear, 0.0);
        for (std::int32_t v = 0; v < 3; ++v)
            for (std::int32_t u = 0; u < 3; ++u) {
                // u runs from the rightmost camera: camera column 2 - u.
                const double right = (2 - u) - 1.0, up = 1.0 - v;
                const Centroid moved = BrightCentroid(ImportedView(sheared, u, v));
                const Centroid at = BrightCentroid(ImportedView(still, u, v));
                // Shifts go to the nearest sixteenth of a pixel.
                EXPECT_NEAR(moved.x - at.x, -o * right * c.scale, 0.04) << c.what << ", u " << u << " v " << v;
                EXPECT_NEAR(moved.y - at.y, o * up * c.scale, 0.04) << c.what << ", u " << u << " v " << v;
            }
    }
}

// The estimate sweeps a few views placed unsheared, and the shear it
// chooses is then applied to those and to the rest: the light field is the
// one the estimated range gives when it is given, byte for byte.
TEST(ImportShear, EstimatedRangeShearsLikeTheSameRangeGiven) {
    TempDir dir;
    const std::string folder = dir.File("views");
    std::filesystem::create_directory(folder);
    // A near surface, 2 pixels per camera step: it moves left in the view of
    // a camera further right, and down in the view of one further up.
    constexpr int kDisparity = 2;
    WriteCameraArray(folder, 5, 5, [](std::int32_t column, std::int32_t row) {
        return TexturedView(96, 96, -kDisparity * (column - 2), kDisparity * (2 - row));
    });
    for (const std::int32_t width : {0, 48}) {
        ImportOptions options;
        options.threads = 3;
        if (width > 0) options.width = options.height = width;
        const ImportedLightField estimated = Import(folder, options);
        ASSERT_TRUE(estimated.summary.disparity.has_value()) << estimated.summary.focusSource;
        EXPECT_EQ(estimated.summary.focusSource.compare(0, 14, "the estimate ("), 0) << estimated.summary.focusSource;
        const DisparityRange range = *estimated.summary.disparity;
        EXPECT_LE(range.farthest, kDisparity) << range.farthest << ":" << range.nearest;
        EXPECT_GE(range.nearest, kDisparity) << range.farthest << ":" << range.nearest;
        EXPECT_LT(range.nearest - range.farthest, 1.0) << range.farthest << ":" << range.nearest;
        EXPECT_NE(estimated.summary.shear, 0.0);

        options.disparity = range;
        const ImportedLightField given = Import(folder, options);
        EXPECT_EQ(given.summary.focusSource, "--disparity");
        EXPECT_EQ(given.summary.shear, estimated.summary.shear);
        ASSERT_EQ(given.sampleCount, estimated.sampleCount);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < given.sampleCount; ++i)
            differing += given.samples[i] == estimated.samples[i] ? 0 : 1;
        EXPECT_EQ(differing, 0u) << "of " << given.sampleCount << " samples, at width " << width;
    }
}

// Flat views hold no disparity to find: the default focus, unsheared, and
// a note that says how to give the range.
TEST(ImportShear, NothingToEstimateKeepsTheViewsAsTheyAre) {
    TempDir dir;
    const std::string folder = dir.File("views");
    std::filesystem::create_directory(folder);
    WriteCameraArray(folder, 3, 3, [](std::int32_t column, std::int32_t row) {
        return FlatView(32, 32, std::uint8_t(40 + 10 * (row * 3 + column)));
    });
    const ImportedLightField field = Import(folder, ImportOptions{});
    EXPECT_EQ(field.summary.focusSource, "none known (the default)");
    EXPECT_FALSE(field.summary.disparity.has_value());
    EXPECT_EQ(field.summary.shear, 0.0);
    EXPECT_NE(field.summary.note.find("--disparity MIN:MAX sets it"), std::string::npos) << field.summary.note;
    for (std::int32_t v = 0; v < 3; ++v)
        for (std::int32_t u = 0; u < 3; ++u) {
            const RgbImage view = ImportedView(field, u, v);
            const std::uint8_t grey = std::uint8_t(40 + 10 * (v * 3 + (2 - u)));
            EXPECT_EQ(view.pixels.front().r, grey) << "u " << u << " v " << v;
            EXPECT_EQ(view.pixels.back().g, grey) << "u " << u << " v " << v;
        }
}

}  // namespace
