#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"

namespace {

// A light field whose samples name their own (s, u) indices, so that a
// lookup without interpolation tells where a ray landed.
class RayTest : public ::testing::Test {
protected:
    void SetUp() override {
        LightFieldHeader h = CountsHeader(256, 1, 256, 1);
        h.refocusNumerator = 3.0f;
        h.refocusDivisor = 2.0f;
        h.apertureScale = 0.5f;
        h.sShiftDivisor = 4.0f;
        h.tShiftDivisor = 4.0f;
        WriteFile(m_dir.File("su.lf"), LightFieldBytes(h, [](int s, int, int u, int) {
                      return Rgb8{static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(u), 0};
                  }));
        m_lf = std::make_unique<CLightField>(m_dir.File("su.lf"));
    }

    TempDir m_dir;
    std::unique_ptr<CLightField> m_lf;
};

}  // namespace

TEST_F(RayTest, PinholeRayIsTheCentredLookupAndDrawsNothing) {
    const CLightField& lf = *m_lf;
    const float positions[][4] = {{0.5f, 0.5f, 0.0f, 0.0f}, {0.1f, 0.9f, -0.3f, 0.2f}, {0.77f, 0.0f, 0.45f, -0.45f}};
    for (const auto& p : positions)
        for (int interpolation : {0, 1}) {
            ApertureRandom::Seed(1);
            Rgb8 ray{1, 1, 1}, direct{1, 1, 1};
            const bool hitRay = lf.TraceRay(p[0], p[1], p[2], p[3], 1.0f, 1.0f, interpolation, 0, ray);
            const bool hitDirect = lf.Interpolate(p[0], p[1], static_cast<float>(double(p[2]) + 0.5),
                                                  static_cast<float>(double(p[3]) + 0.5), interpolation, direct);
            EXPECT_EQ(hitRay, hitDirect) << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
            EXPECT_EQ(ray, direct);
            EXPECT_EQ(ApertureRandom::Next(), 41) << "the generator must be untouched";
        }

    // u = v = 0 looks from the middle of the camera grid.
    Rgb8 out{};
    ASSERT_TRUE(lf.TraceRay(0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, out));
    EXPECT_EQ(out.g, 127);  // floor(255 x 0.5)
}

TEST_F(RayTest, ApertureRayDrawsTwiceAndShiftsAgainstTheCameraMove) {
    const CLightField& lf = *m_lf;
    ApertureRandom::Seed(1);
    Rgb8 out{};
    lf.TraceRay(0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1, out);
    EXPECT_EQ(ApertureRandom::Next(), 6334) << "one aperture ray takes exactly two draws";

    // k = (3 / focus) / (2 / (2 x 0.5)); the s shift is -k du / 4 / 2.
    const float focus = 1.5f;
    const double k = (3.0 / focus) / (2.0 / 1.0);
    const double slope = -k / 4.0 / 2.0;  // ds per du
    ApertureRandom::Seed(12345);
    double minDu = 1, maxDu = -1;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(lf.TraceRay(0.5f, 0.5f, 0.0f, 0.0f, 1.0f, focus, 0, 1, out));
        // Indices are floors of 255 x coordinate: within one step of the truth.
        const double du = out.g / 255.0 - 0.5;
        const double ds = out.r / 255.0 - 0.5;
        EXPECT_NEAR(ds, slope * du, 2.5 / 255.0) << "ray " << i << " landed at s " << int(out.r) << " u " << int(out.g);
        minDu = std::min(minDu, du);
        maxDu = std::max(maxDu, du);
    }
    // The radius is 0.5 / 1 x 0.5 = 0.25: the camera moves within it and
    // reaches close to both ends.
    EXPECT_GE(minDu, -0.25 - 1 / 255.0);
    EXPECT_LE(maxDu, 0.25);
    EXPECT_LT(minDu, -0.22);
    EXPECT_GT(maxDu, 0.22);
}

TEST_F(RayTest, ZeroApertureMissesOnlyWithDepthOfField) {
    Rgb8 out{};
    ApertureRandom::Seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(m_lf->TraceRay(0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, out));
    EXPECT_TRUE(m_lf->TraceRay(0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, out));
}

TEST(SampleDisk, MapsUniformsOntoTheDisc) {
    struct Case {
        float distance, angle, radius;
        float du, dv;
    };
    const Case cases[] = {
        {0.0f, 0.7f, 0.25f, 0.0f, 0.0f},   // centre whatever the angle
        {1.0f, 0.0f, 0.25f, 0.25f, 0.0f},  // on the rim
        {0.25f, 0.5f, 1.0f, -0.5f, 0.0f},  // half the radius, half a turn
    };
    for (const Case& c : cases) {
        float du = -9, dv = -9;
        CLightField::SampleDisk({c.distance, c.angle}, c.radius, du, dv);
        EXPECT_NEAR(du, c.du, 1e-7) << c.distance << "," << c.angle;
        EXPECT_NEAR(dv, c.dv, 1e-7) << c.distance << "," << c.angle;
    }
    float du, dv;
    CLightField::SampleDisk({1.0f, 0.25f}, 0.25f, du, dv);
    EXPECT_NEAR(std::hypot(du, dv), 0.25, 1e-7);
}
