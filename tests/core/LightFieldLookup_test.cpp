/*
 * Tests lookups in a loaded light field: GetSample by integer indices, Interpolate by coordinates,
 * and the static Bilerp weighting. For Interpolate the cases expect S = s(sCount-1), T =
 * (1-t)(tCount-1), U = u(uCount-1) and V = (1-v)(vCount-1), floored to a lower corner. Each miss
 * must leave the output as it was. Blending needs the next neighbour beyond that corner on every
 * axis.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TestLightFields.h"
#include "lightfield/LightField.h"

namespace {

// Loads a light field whose samples come from colour, through a real file.
class LookupTest : public ::testing::Test {
protected:
    // Writes the file and loads it, replacing any earlier light field, so a reference from an
    // earlier call no longer refers to a live object.
    const CLightField& Load(const LightFieldHeader& h, const SampleColour& colour) {
        WriteFile(m_dir.File("lf.lf"), LightFieldBytes(h, colour));
        m_lf = std::make_unique<CLightField>(m_dir.File("lf.lf"));
        return *m_lf;
    }

    TempDir m_dir;
    std::unique_ptr<CLightField> m_lf;
};

// The coloured grid of the worked example: (100 + 50 s, 60 t, 40 u + 80 v).
Rgb8 Example(int s, int t, int u, int v) {
    return Rgb8{static_cast<std::uint8_t>(100 + 50 * s), static_cast<std::uint8_t>(60 * t),
                static_cast<std::uint8_t>(40 * u + 80 * v)};
}

// Every sample distinct enough to tell its indices apart.
Rgb8 Indexed(int s, int t, int u, int v) {
    // Red and green carry s and t, and blue packs u * 16 + v, which stays unique while v is below
    // 16.
    return Rgb8{static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(u * 16 + v)};
}

}  // namespace

TEST_F(LookupTest, GetSampleTestsEveryBound) {
    const CLightField& lf = Load(CountsHeader(3, 4, 2, 5), Indexed);
    struct Case {
        int s, t, u, v;
        bool hit;
    };
    // Each index is tried at -1 and at its count, the first value out of range, and s also at both
    // int limits.
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {2, 3, 1, 4, true},
        {-1, 0, 0, 0, false},
        {0, -1, 0, 0, false},
        {0, 0, -1, 0, false},
        {0, 0, 0, -1, false},
        {3, 0, 0, 0, false},
        {0, 4, 0, 0, false},
        {0, 0, 2, 0, false},
        {0, 0, 0, 5, false},
        {std::numeric_limits<int>::min(), 0, 0, 0, false},
        {std::numeric_limits<int>::max(), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Starts with values no sample here has, so a miss that wrote anything is caught.
        Rgb8 out{200, 201, 202};
        EXPECT_EQ(lf.GetSample(c.s, c.t, c.u, c.v, out), c.hit) << c.s << "," << c.t << "," << c.u << "," << c.v;
        EXPECT_EQ(out, (c.hit ? Indexed(c.s, c.t, c.u, c.v) : Rgb8{200, 201, 202}));
    }
}

TEST_F(LookupTest, WorkedExampleIsBitExact) {
    const CLightField& lf = Load(CountsHeader(3, 3, 2, 2), Example);
    Rgb8 out{};
    // S = 1.2, T = 1.4, U = 0.25 and V = 0.25. Red is 100 + 50 x 1.2 = 160 and blue is 40 x 0.25 +
    // 80 x 0.25 = 30, so all four axes are blended.
    ASSERT_TRUE(lf.Interpolate(0.6f, 0.3f, 0.25f, 0.75f, 1, out));
    EXPECT_EQ(out, (Rgb8{160, 83, 30})) << "single-precision T and wt and truncation give G 83, not 84";
    // Without blending, the lower corner (1, 1, 0, 0) gives (150, 60, 0).
    ASSERT_TRUE(lf.Interpolate(0.6f, 0.3f, 0.25f, 0.75f, 0, out));
    EXPECT_EQ(out, (Rgb8{150, 60, 0}));
}

TEST_F(LookupTest, ContinuousCoordinatesMapOntoTheGrid) {
    const CLightField& lf = Load(CountsHeader(4, 5, 3, 2), Indexed);
    struct Case {
        float s, t, u, v;
        int interpolation;
        bool hit;
        Rgb8 expected;  // when hit
    };
    const Case cases[] = {
        // Lower corner, not nearest: S = 2.9 selects 2. t and v are reversed.
        {2.9f / 3, 1.0f, 0.0f, 1.0f, 0, true, Indexed(2, 0, 0, 0)},
        {1.0f, 0.0f, 1.0f, 0.0f, 0, true, Indexed(3, 4, 2, 1)},
        {0.0f, 1.0f, 0.0f, 1.0f, 0, true, Indexed(0, 0, 0, 0)},
        {-0.01f, 0.5f, 0.5f, 0.5f, 0, false, {}},  // floor gives -1
        {0.5f, 1.01f, 0.5f, 0.5f, 0, false, {}},
        {1.34f, 0.5f, 0.5f, 0.5f, 0, false, {}},
        {1.01f, 0.5f, 0.5f, 0.5f, 0, true, Indexed(3, 2, 1, 0)},  // past 1, but floor(3.03) is on the grid
        // The blend needs the neighbour beyond the lower corner.
        {1.0f, 0.5f, 0.25f, 0.5f, 1, false, {}},
        {0.5f, 0.0f, 0.25f, 0.5f, 1, false, {}},
        {0.5f, 0.5f, 1.0f, 0.5f, 1, false, {}},
        {0.5f, 0.5f, 0.25f, 0.0f, 1, false, {}},
        // On grid points the blend returns the sample itself.
        {0.0f, 1.0f, 0.0f, 1.0f, 1, true, Indexed(0, 0, 0, 0)},
        {1.0f / 3, 0.75f, 0.5f, 1.0f, 1, true, Indexed(1, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Rgb8 out{200, 201, 202};
        const bool hit = lf.Interpolate(c.s, c.t, c.u, c.v, c.interpolation, out);
        EXPECT_EQ(hit, c.hit) << c.s << "," << c.t << "," << c.u << "," << c.v << " interpolation " << c.interpolation;
        EXPECT_EQ(out, (c.hit ? c.expected : Rgb8{200, 201, 202})) << c.s << "," << c.t << "," << c.u << "," << c.v;
    }
}

TEST_F(LookupTest, CoordinatesThatAreNotFiniteOrHugeMiss) {
    const CLightField& lf = Load(CountsHeader(4, 4, 4, 4), Indexed);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3e9 and 1e30 are finite, but lie beyond the int range once scaled, and must miss like
    // infinity and NaN.
    const float bad[] = {inf, -inf, nan, 3e9f, -3e9f, 1e30f};
    for (float x : bad)
        for (int axis = 0; axis < 4; ++axis)
            for (int interpolation : {0, 1}) {
                float c[4] = {0.5f, 0.5f, 0.5f, 0.5f};
                c[axis] = x;
                Rgb8 out{1, 2, 3};
                EXPECT_FALSE(lf.Interpolate(c[0], c[1], c[2], c[3], interpolation, out))
                    << "axis " << axis << " = " << x;
                EXPECT_EQ(out, (Rgb8{1, 2, 3}));
            }
}

TEST_F(LookupTest, AxisOfOneSampleNeverInterpolates) {
    // With uCount 1, U is 0 for any u, and blending would need U = 1, which does not exist. The
    // lookup without blending, at (1, 1, 0, 1), still hits.
    const CLightField& lf = Load(CountsHeader(3, 3, 1, 3), Indexed);
    Rgb8 out{};
    EXPECT_FALSE(lf.Interpolate(0.5f, 0.5f, 0.5f, 0.5f, 1, out));
    ASSERT_TRUE(lf.Interpolate(0.5f, 0.5f, 0.7f, 0.5f, 0, out));
    EXPECT_EQ(out, Indexed(1, 1, 0, 1));
}

TEST_F(LookupTest, EmptyLightFieldAlwaysMisses) {
    const CLightField lf("");
    Rgb8 out{};
    EXPECT_FALSE(lf.Interpolate(0.5f, 0.5f, 0.5f, 0.5f, 0, out));
    EXPECT_FALSE(lf.Interpolate(0.0f, 0.0f, 0.0f, 0.0f, 1, out));
}

// The first four cases show the weights a·b, a·(1−b), (1−a)·b and (1−a)·(1−b); at a = b = 0.5 each
// corner takes a quarter, so 100 becomes 25.
TEST(Bilerp, WeightsCornersAndTruncates) {
    struct Case {
        Rgb8 p0, p1, p2, p3;
        float a, b;
        Rgb8 expected;
    };
    const Rgb8 k0{10, 20, 30}, k1{40, 50, 60}, k2{70, 80, 90}, k3{100, 110, 120};
    const Case cases[] = {
        {k0, k1, k2, k3, 1.0f, 1.0f, k0},
        {k0, k1, k2, k3, 1.0f, 0.0f, k1},
        {k0, k1, k2, k3, 0.0f, 1.0f, k2},
        {k0, k1, k2, k3, 0.0f, 0.0f, k3},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, 0.5f, 0.5f, {63, 63, 63}},     // 63.75 truncated
        {{255, 9, 0}, {255, 9, 0}, {255, 9, 0}, {255, 9, 0}, 0.01f, 0.03f, {254, 9, 0}},  // rounding loses one
        {{0, 0, 0}, {100, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.5f, 0.5f, {25, 0, 0}},
    };
    for (const Case& c : cases) {
        Rgb8 out{};
        CLightField::Bilerp({c.p0, c.p1, c.p2, c.p3}, c.a, c.b, out);
        EXPECT_EQ(out, c.expected) << "a " << c.a << " b " << c.b;
    }
}

// At a = 3 and b = 0.5 the weights are 1.5, 1.5, -1 and -1, giving 765 from the white corners,
// which is clamped to 255; the mirror case at -3 is clamped to 0.
TEST(Bilerp, WeightsOutsideTheUnitRangeStayWithinAByte) {
    Rgb8 out{};
    CLightField::Bilerp({Rgb8{255, 255, 255}, Rgb8{255, 255, 255}, Rgb8{0, 0, 0}, Rgb8{0, 0, 0}}, 3.0f, 0.5f, out);
    EXPECT_EQ(out, (Rgb8{255, 255, 255}));
    CLightField::Bilerp({Rgb8{255, 255, 255}, Rgb8{255, 255, 255}, Rgb8{0, 0, 0}, Rgb8{0, 0, 0}}, -3.0f, 0.5f, out);
    EXPECT_EQ(out, (Rgb8{0, 0, 0}));
}
