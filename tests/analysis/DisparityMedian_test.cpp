#include "analysis/DisparityMedian.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::int32_t kSize = 40;
constexpr double kStep = 0.125;

struct MedianCase {
    const char* name;
    std::function<Rgb8(std::int32_t x, std::int32_t y)> colour;
    std::function<float(std::int32_t x, std::int32_t y)> matched;  // the map before
    std::function<float(std::int32_t x, std::int32_t y)> expected;
};

const Rgb8 kNear{200, 60, 60}, kFar{90, 100, 110};

// A near square on columns [10, 20) before a flat far wall, both one colour.
bool InSquare(std::int32_t x, std::int32_t y) { return x >= 10 && x < 20 && y >= 10 && y < 30; }

const MedianCase kCases[] = {
    // The near disparity spilt three pixels past the square's right edge
    // onto the wall: it goes back to the wall's.
    {"spill onto a flat far surface", [](std::int32_t x, std::int32_t y) { return InSquare(x, y) ? kNear : kFar; },
     [](std::int32_t x, std::int32_t y) { return x >= 10 && x < 23 && y >= 10 && y < 30 ? 1.0f : 0.25f; },
     [](std::int32_t x, std::int32_t y) { return InSquare(x, y) ? 1.0f : 0.25f; }},
    // A slanted surface: every window's disparities lie close to the
    // pixel's own, so nothing moves, not even by the median's bins.
    {"slanted surface", [](std::int32_t, std::int32_t) { return kFar; },
     [](std::int32_t x, std::int32_t) { return 0.3f + 0.011f * float(x); },
     [](std::int32_t x, std::int32_t) { return 0.3f + 0.011f * float(x); }},
    // A bar two pixels wide of its own colour keeps its disparity, though
    // the wall around it outnumbers it in every window.
    {"thin bar", [](std::int32_t x, std::int32_t) { return x == 20 || x == 21 ? kNear : kFar; },
     [](std::int32_t x, std::int32_t) { return x == 20 || x == 21 ? 1.0f : 0.25f; },
     [](std::int32_t x, std::int32_t) { return x == 20 || x == 21 ? 1.0f : 0.25f; }},
};

TEST(EdgeMedian, MovesDepthEdgesOntoColourEdgesOnly) {
    for (const MedianCase& c : kCases) {
        std::vector<Rgb8> colour;
        std::vector<float> disparity, expected;
        for (std::int32_t y = 0; y < kSize; ++y)
            for (std::int32_t x = 0; x < kSize; ++x) {
                colour.push_back(c.colour(x, y));
                disparity.push_back(c.matched(x, y));
                expected.push_back(c.expected(x, y));
            }
        for (const unsigned threads : {1u, 3u}) {
            std::vector<float> out = disparity;
            EdgeMedian(colour, kSize, kSize, 0.0, kStep, MedianSettings{}, threads, out);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out[i] != expected[i]) ++wrong;
            EXPECT_EQ(wrong, 0u) << c.name << ", " << threads << " threads";
        }
    }
}

// Sizes that do not match, or no trial step, leave the map as it is.
TEST(EdgeMedian, MismatchedInputLeavesTheMap) {
    std::vector<float> disparity(16, 0.5f);
    disparity[5] = 2.0f;
    const std::vector<float> before = disparity;
    EdgeMedian(std::vector<Rgb8>(15), 4, 4, 0.0, kStep, MedianSettings{}, 2, disparity);
    EXPECT_EQ(disparity, before);
    EdgeMedian(std::vector<Rgb8>(16), 4, 4, 0.0, 0.0, MedianSettings{}, 2, disparity);
    EXPECT_EQ(disparity, before);
}

}  // namespace
