/*
 * Tests ApertureRandom, a seeded generator whose state is shared through static calls: Seed sets
 * it, Next draws a value in 0 to 32767, and State reads it back. Draw fills a buffer while
 * advancing a state the caller holds. Skip and Advance jump the state ahead without drawing.
 * ToUniform maps a draw into the closed unit range. Each test reseeds before drawing, because the
 * state is shared between tests.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "lightfield/ApertureRandom.h"

TEST(ApertureRandom, SeededWithOneGivesTheKnownSequence) {
    ApertureRandom::Seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ApertureRandom::Next(), expected[i]) << "draw " << i;
}

TEST(ApertureRandom, SameSeedSameSequenceAndFifteenBitOutputs) {
    // Seed 0 and the largest uint32 cover the edge states, and every draw must fit in 15 bits.
    for (std::uint32_t seed : {0u, 1u, 1700000000u, 0xFFFFFFFFu}) {
        ApertureRandom::Seed(seed);
        int first[64];
        for (int& r : first) {
            r = ApertureRandom::Next();
            ASSERT_GE(r, 0);
            ASSERT_LE(r, 32767);
        }
        ApertureRandom::Seed(seed);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(ApertureRandom::Next(), first[i]) << "seed " << seed << " draw " << i;
    }
    ApertureRandom::Seed(1700000000u);
    const int a = ApertureRandom::Next();
    ApertureRandom::Seed(1700000001u);
    EXPECT_NE(ApertureRandom::Next(), a) << "seeds a second apart draw differently";
}

TEST(ApertureRandom, DrawingApartGivesWhatOneAtATimeGives) {
    // Runs shorter than, equal to and past the four-step stride, one after
    // another from one state, so the state each leaves is checked too.
    ApertureRandom::Seed(0xFFFFFFFFu);
    std::vector<int> oneAtATime;
    const std::size_t lengths[] = {0, 1, 3, 4, 5, 8, 1001, 2};
    for (std::size_t n : lengths)
        for (std::size_t k = 0; k < n; ++k) oneAtATime.push_back(ApertureRandom::Next());

    std::uint32_t state = 0xFFFFFFFFu;
    std::vector<std::uint16_t> apart;
    for (std::size_t n : lengths) {
        // The extra slot holds a marker that would show a write past the n draws; it is dropped
        // before the run is appended.
        std::vector<std::uint16_t> run(n + 1, 0xBEEF);
        ApertureRandom::Draw(state, run.data(), n);
        EXPECT_EQ(run[n], 0xBEEF) << "a run of " << n << " writes past its end";
        apart.insert(apart.end(), run.begin(), run.end() - 1);
    }
    ASSERT_EQ(apart.size(), oneAtATime.size());
    for (std::size_t k = 0; k < apart.size(); ++k) ASSERT_EQ(apart[k], oneAtATime[k]) << "draw " << k;
    // Draw must leave its local state where the same number of Next calls left the shared one.
    EXPECT_EQ(state, ApertureRandom::State());
}

TEST(ApertureRandom, SkippingLeavesTheStateThatDrawingWould) {
    // The counts run from zero to far past 64, so Skip is checked against a loop of Next for both
    // trivial and long jumps.
    for (const std::uint64_t count : {0u, 1u, 2u, 3u, 7u, 64u, 1000u, 65537u}) {
        ApertureRandom::Seed(12345u);
        for (std::uint64_t k = 0; k < count; ++k) ApertureRandom::Next();
        const std::uint32_t drawn = ApertureRandom::State();
        ApertureRandom::Seed(12345u);
        ApertureRandom::Skip(count);
        EXPECT_EQ(ApertureRandom::State(), drawn) << count << " draws";
    }
    // The sequence has period 2^32, so a jump of that many draws, or of a
    // multiple of it plus a few, lands where those few would.
    EXPECT_EQ(ApertureRandom::Advance(777u, std::uint64_t(1) << 32), 777u);
    // (3 << 32) + 2 reduces to 2 draws modulo the period.
    EXPECT_EQ(ApertureRandom::Advance(777u, (std::uint64_t(3) << 32) + 2), ApertureRandom::Advance(777u, 2));
}

TEST(ApertureRandom, DrawsBecomeUniformsInTheClosedUnitRange) {
    struct Case {
        int draw;
        float uniform;
    };
    const Case cases[] = {
        {0, 0.0f},
        {41, 0.0012512589f},
        {18467, 0.56358534f},
        {32767, 1.0f},
    };
    // Each expected uniform is the draw divided by 32767, e.g. 41 / 32767 ≈ 0.0012512589, and
    // EXPECT_EQ demands that exact float.
    for (const Case& c : cases) EXPECT_EQ(ApertureRandom::ToUniform(c.draw), c.uniform) << "draw " << c.draw;
}
