#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "CountsHeader.h"
#include "lightfield/LightField.h"
#include "render/core/FrameFit.h"

// Found by argument-dependent lookup, so beside the type's own namespace.
static std::ostream& operator<<(std::ostream& os, const FittedFrame& f) {
    return os << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
}

TEST(FrameFit, TheLargestCentredFrameOfTheShape) {
    struct Case {
        std::int32_t viewWidth, viewHeight, imageWidth, imageHeight;
        FittedFrame expected;
    };
    const Case cases[] = {
        {378, 330, 96, 96, {24, 0, 330, 330}},               // square: bars left and right
        {378, 330, 128, 64, {0, 70, 378, 189}},              // 2:1: bars above and below, the odd pixel below
        {378, 330, 64, 128, {106, 0, 165, 330}},             // 1:2, the odd pixel to the right
        {378, 330, 378, 330, {0, 0, 378, 330}},              // the view's own shape: the whole view
        {378, 330, 756, 660, {0, 0, 378, 330}},              // the same shape, larger
        {378, 330, 16, 12, {0, 23, 378, 284}},               // small: scaled up; 283.5 rounds up
        {100, 100, 1, 1000, {49, 0, 1, 100}},                // a sliver: at least a pixel wide
        {1, 1, 7, 3, {0, 0, 1, 1}},                          // a one-pixel view
        {16384, 16384, 2147483647, 1, {0, 8191, 16384, 1}},  // counts that overflow 32 bits when multiplied
        {378, 330, 0, 96, {0, 0, 378, 330}},                 // a shape without area: the whole view
        {378, 330, -4, 96, {0, 0, 378, 330}},
        {0, 330, 96, 96, {0, 0, 0, 330}},  // a view without area
        {-3, 330, 96, 96, {0, 0, 0, 330}},
    };
    for (const Case& c : cases) {
        const FittedFrame f = FitFrame(c.viewWidth, c.viewHeight, c.imageWidth, c.imageHeight);
        EXPECT_TRUE(f.x == c.expected.x && f.y == c.expected.y && f.width == c.expected.width &&
                    f.height == c.expected.height)
            << c.imageWidth << "x" << c.imageHeight << " in " << c.viewWidth << "x" << c.viewHeight << ": " << f
            << ", expected " << c.expected;
    }
}

TEST(FrameFit, EveryFrameFitsIsCentredAndKeepsTheShape) {
    std::mt19937 random(17);
    std::uniform_int_distribution<std::int32_t> side(1, 2000);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t vw = side(random), vh = side(random), iw = side(random), ih = side(random);
        const FittedFrame f = FitFrame(vw, vh, iw, ih);
        const auto where = [&] {
            return testing::Message() << iw << "x" << ih << " in " << vw << "x" << vh << ": " << f;
        };
        ASSERT_TRUE(f.width >= 1 && f.height >= 1 && f.x >= 0 && f.y >= 0) << where();
        ASSERT_TRUE(f.x + f.width <= vw && f.y + f.height <= vh) << where();
        // The side that limits the frame is the one whose ratio is the smaller.
        const bool widthLimits = std::int64_t(vw) * ih <= std::int64_t(vh) * iw;
        ASSERT_EQ(widthLimits ? f.width : f.height, widthLimits ? vw : vh) << where() << ": not the largest";
        ASSERT_TRUE(vw - f.width - 2 * f.x <= 1 && vw - f.width - 2 * f.x >= 0) << where() << ": not centred";
        ASSERT_TRUE(vh - f.height - 2 * f.y <= 1 && vh - f.height - 2 * f.y >= 0) << where() << ": not centred";
        // The free side is within half a pixel of the shape's, unless kept to a pixel.
        const std::int64_t error = widthLimits ? std::int64_t(f.height) * iw - std::int64_t(vw) * ih
                                               : std::int64_t(f.width) * ih - std::int64_t(vh) * iw;
        const std::int64_t unit = widthLimits ? iw : ih;
        const bool atLeastOne = widthLimits ? f.height == 1 : f.width == 1;
        if (!atLeastOne) {
            ASSERT_LE(2 * std::llabs(error), unit) << where() << ": the shape is off";
        }
    }
}

TEST(FrameFit, ALightFieldWithoutSamplesFillsTheView) {
    const std::vector<Rgb8> samples(2 * 4 * 1 * 1, Rgb8{1, 2, 3});
    const CLightField tall(CountsHeader(2, 4, 1, 1), samples.data(), samples.size());
    const FittedFrame f = FitLightFieldFrame(378, 330, tall);
    EXPECT_TRUE(f.x == 106 && f.y == 0 && f.width == 165 && f.height == 330) << f;

    const CLightField empty{std::string()};
    const FittedFrame e = FitLightFieldFrame(378, 330, empty);
    EXPECT_TRUE(e.x == 0 && e.y == 0 && e.width == 378 && e.height == 330) << e;
}
