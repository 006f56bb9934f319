// The fast pass's lookup and blend kernels against CLightField's own, case
// by case, on the inputs where a changed order of operations, a fused
// multiply-add or a careless conversion would show: coordinates on grid
// lines and a few ulps either side, NaN and infinities, weights near 0, 1/2
// and 1, flat colours. Every SIMD target is checked.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "GuardedSampleMemory.h"
#include "ScopedSampleMemory.h"
#include "SimdTargets.h"
#include "TestLightFields.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ApertureTable.h"
#include "render/core/FastLookup.h"
#include "render/core/LookupGrid.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// x and the floats up to three ulps either side of it.
std::vector<float> AndNeighbours(float x) {
    std::vector<float> values{x};
    float below = x, above = x;
    for (int ulp = 0; ulp < 3; ++ulp) {
        below = std::nextafter(below, -kInf);
        above = std::nextafter(above, kInf);
        values.push_back(below);
        values.push_back(above);
    }
    return values;
}

std::vector<float> AwkwardWeights() {
    std::vector<float> weights;
    for (float w : {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 1.0f / 3.0f})
        for (float x : AndNeighbours(w)) weights.push_back(x);
    for (float w :
         {-0.0f, std::numeric_limits<float>::denorm_min(), 1e-30f, 1e-7f, 0.99999994f, 2.0f, -1.0f, kInf, -kInf, kNaN})
        weights.push_back(w);
    return weights;
}

std::vector<std::array<Rgb8, 4>> CornerSets() {
    std::vector<std::array<Rgb8, 4>> sets;
    // Flat colours: four equal corners, where the truncation of a sum that
    // comes out a hair low shows.
    for (std::uint8_t c : {0, 1, 127, 128, 254, 255})
        sets.push_back({Rgb8{c, c, c}, Rgb8{c, c, c}, Rgb8{c, c, c}, Rgb8{c, c, c}});
    // One corner lit, each in turn, and mixed extremes.
    for (int lit = 0; lit < 4; ++lit) {
        std::array<Rgb8, 4> set{};
        set[lit] = Rgb8{255, 1, 128};
        sets.push_back(set);
    }
    sets.push_back({Rgb8{0, 255, 3}, Rgb8{255, 0, 250}, Rgb8{255, 255, 0}, Rgb8{0, 0, 255}});
    std::mt19937 random(5);
    for (int i = 0; i < 8; ++i) {
        std::array<Rgb8, 4> set;
        for (Rgb8& c : set) c = Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
        sets.push_back(set);
    }
    return sets;
}

// The light field of the lookup tests: small, with every sample different,
// or every sample the same colour.
std::unique_ptr<CLightField> GridLightField(const TempDir& dir, bool flat) {
    const std::string path = dir.File(flat ? "flat.lf" : "grid.lf");
    WriteFile(path, LightFieldBytes(CountsHeader(5, 4, 3, 3), [flat](int s, int t, int u, int v) {
                  if (flat) return Rgb8{255, 255, 255};
                  return Rgb8{std::uint8_t(50 * s + 7 * u), std::uint8_t(80 * t + 11 * v),
                              std::uint8_t(255 - 20 * u - 30 * v - s)};
              }));
    return std::make_unique<CLightField>(path);
}

// Coordinates for one axis of count samples: each grid line i / (count - 1)
// and its neighbours, the ends, and the values no lookup may hit with.
std::vector<float> AxisCoordinates(int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        for (float x : AndNeighbours(static_cast<float>(double(i) / double(count - 1)))) values.push_back(x);
    for (float x : AndNeighbours(0.5f)) values.push_back(x);
    for (float x : {-0.0f, -0.3f, 1.7f, 1e30f, -1e30f, std::numeric_limits<float>::max(), kInf, -kInf, kNaN})
        values.push_back(x);
    return values;
}

struct Ray {
    float s, t, u, v;
};

// Random combinations of the four axes' awkward coordinates.
std::vector<Ray> AwkwardRays(const CLightField& lf, std::size_t n) {
    const std::vector<float> axes[4] = {AxisCoordinates(lf.sCount), AxisCoordinates(lf.tCount),
                                        AxisCoordinates(lf.uCount), AxisCoordinates(lf.vCount)};
    std::mt19937 random(11);
    const auto pick = [&](const std::vector<float>& values) { return values[random() % values.size()]; };
    std::vector<Ray> rays(n);
    for (Ray& r : rays) r = Ray{pick(axes[0]), pick(axes[1]), pick(axes[2]), pick(axes[3])};
    return rays;
}

}  // namespace

TEST(FastKernels, BlendMatchesBilerpForAwkwardWeightsAndFlatColours) {
    const std::vector<float> weights = AwkwardWeights();
    const std::vector<std::array<Rgb8, 4>> sets = CornerSets();
    std::vector<Rgb8[4]> corners(weights.size() * weights.size() * sets.size());
    std::vector<float> a, b;
    std::size_t k = 0;
    for (const auto& set : sets)
        for (float wa : weights)
            for (float wb : weights) {
                std::copy(set.begin(), set.end(), corners[k++]);
                a.push_back(wa);
                b.push_back(wb);
            }

    ForEachSimdTarget([&] {
        std::vector<Rgb8> out(corners.size());
        BlendMany(corners.data(), a.data(), b.data(), corners.size(), out.data());
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Rgb8 expected{};
            CLightField::Bilerp(corners[i], a[i], b[i], expected);
            ASSERT_EQ(out[i], expected) << "corners " << corners[i][0] << corners[i][1] << corners[i][2]
                                        << corners[i][3] << ", weights " << a[i] << " " << b[i];
        }
    });
}

TEST(FastKernels, LookupMatchesInterpolateAroundGridLinesAndOnNonFiniteCoordinates) {
    const ScopedSampleMemory guarded(GuardedSampleMemory());
    TempDir dir;
    for (bool flat : {false, true}) {
        const std::unique_ptr<CLightField> lf = GridLightField(dir, flat);
        const std::vector<Ray> rays = AwkwardRays(*lf, 20000);
        std::vector<float> s, t, u, v;
        for (const Ray& r : rays) {
            s.push_back(r.s);
            t.push_back(r.t);
            u.push_back(r.u);
            v.push_back(r.v);
        }
        ForEachSimdTarget([&] {
            for (int interpolation : {0, 1}) {
                const Rgb8 untouched{1, 2, 3};
                std::vector<Rgb8> out(rays.size(), untouched);
                std::unique_ptr<bool[]> hit(new bool[rays.size()]);
                LookUpMany(*lf, s.data(), t.data(), u.data(), v.data(), rays.size(), interpolation, out.data(),
                           hit.get());
                int hits = 0;
                for (std::size_t i = 0; i < rays.size(); ++i) {
                    Rgb8 expected = untouched;
                    const Ray& r = rays[i];
                    const bool expectedHit = lf->Interpolate(r.s, r.t, r.u, r.v, interpolation, expected);
                    hits += expectedHit;
                    ASSERT_EQ(hit[i], expectedHit) << "ray " << r.s << " " << r.t << " " << r.u << " " << r.v
                                                   << ", interpolation " << interpolation << ", flat " << flat;
                    ASSERT_EQ(out[i], expected) << "ray " << r.s << " " << r.t << " " << r.u << " " << r.v
                                                << ", interpolation " << interpolation << ", flat " << flat;
                }
                EXPECT_GT(hits, 1000) << "the rays should hit often enough to test the blend";
            }
        });
    }
}

// The rows of one fixed camera, as the narrow aperture's quadrature forms
// them: the awkward coordinates of every axis, t sorted so that neighbouring
// rows share their image rows and go in runs, each run added at once. Every
// row's sums and counts must be those of its pixels' own lookups.
TEST(FastKernels, FixedCameraRowsAddTheLookupsOfEachRow) {
    const ScopedSampleMemory guarded(GuardedSampleMemory());
    TempDir dir;
    for (bool flat : {false, true}) {
        const std::unique_ptr<CLightField> lf = GridLightField(dir, flat);
        const std::vector<float> s = AxisCoordinates(lf->sCount);
        std::vector<float> t = AxisCoordinates(lf->tCount);
        std::sort(t.begin(), t.end(), [](float a, float b) { return a < b || (a == a && b != b); });
        const std::vector<float> u = AxisCoordinates(lf->uCount), v = AxisCoordinates(lf->vCount);
        const std::size_t n = s.size(), rows = t.size();
        ForEachSimdTarget([&] {
            for (int interpolation : {0, 1}) {
                const LookupGrid grid = MakeLookupGrid(*lf, interpolation != 0);
                std::vector<std::int32_t> columnIndex(n);
                std::vector<double> columnWeight(n);
                for (std::size_t k = 0; k < n; ++k) {
                    std::int32_t cell = 0;
                    columnIndex[k] = FindAxisCell(grid, 0, s[k], cell, columnWeight[k]) ? cell : -1;
                }
                int hits = 0, runs = 0;
                for (std::size_t a = 0; a < u.size(); a += 3)
                    for (std::size_t b = 0; b < v.size(); b += 2) {
                        std::int32_t uLo = 0, vLo = 0;
                        double wu = 0.0, wv = 0.0;
                        const bool camera =
                            FindAxisCell(grid, 2, u[a], uLo, wu) && FindAxisCell(grid, 3, 1.0 - double(v[b]), vLo, wv);
                        std::vector<std::int32_t> sums(3 * n * rows), counts(n * rows);
                        std::vector<std::int32_t> rowIndex(rows, -1);
                        std::vector<double> rowWeight(rows);
                        for (std::size_t r = 0; camera && r < rows; ++r) {
                            std::int32_t tLo = 0;
                            if (FindAxisCell(grid, 1, 1.0 - double(t[r]), tLo, rowWeight[r]))
                                rowIndex[r] = grid.step[1] * tLo + grid.step[2] * uLo + grid.step[3] * vLo;
                        }
                        for (std::size_t r = 0; r < rows;) {
                            std::size_t e = r + 1;
                            while (e < rows && rowIndex[e] == rowIndex[r]) ++e;
                            if (rowIndex[r] >= 0) {
                                FixedCameraRows run;
                                run.columnIndex = columnIndex.data();
                                run.columnWeight = columnWeight.data();
                                run.rowIndex = rowIndex[r];
                                run.rowWeights = &rowWeight[r];
                                run.rows = e - r;
                                run.wu = wu;
                                run.wv = wv;
                                AddFixedCameraRows(grid, run, n, &sums[3 * n * r], &counts[n * r]);
                                runs += e - r > 1;
                            }
                            r = e;
                        }
                        for (std::size_t r = 0; r < rows; ++r)
                            for (std::size_t k = 0; k < n; ++k) {
                                Rgb8 colour{0, 0, 0};
                                const bool hit = lf->Interpolate(s[k], t[r], u[a], v[b], interpolation, colour);
                                hits += hit;
                                const std::int32_t* red = &sums[3 * n * r];
                                const std::int32_t seen[3] = {red[k], red[n + k], red[2 * n + k]};
                                const std::int32_t expected[3] = {hit ? colour.r : 0, hit ? colour.g : 0,
                                                                  hit ? colour.b : 0};
                                ASSERT_EQ(counts[n * r + k], int(hit))
                                    << "ray " << s[k] << " " << t[r] << " " << u[a] << " " << v[b] << ", interpolation "
                                    << interpolation << ", flat " << flat;
                                ASSERT_TRUE(std::equal(seen, seen + 3, expected))
                                    << "sums " << seen[0] << " " << seen[1] << " " << seen[2] << ", expected "
                                    << expected[0] << " " << expected[1] << " " << expected[2] << ", ray " << s[k]
                                    << " " << t[r] << " " << u[a] << " " << v[b] << ", interpolation " << interpolation
                                    << ", flat " << flat;
                            }
                    }
                EXPECT_GT(hits, 1000) << "the rays should hit often enough to test the blend";
                EXPECT_GT(runs, 100) << "rows should share their image rows often enough to test the runs";
            }
        });
    }
}

TEST(FastKernels, AccumulationStopsShortOfOverflowAndAveragesExactly) {
    // Pixel states a pass can meet: counts from none to one short of the
    // largest (one more black sample would reach it), channel sums at the
    // int32 limit and just short of it, and in between; samples that hit or
    // miss, in colours from 0 to 255. n is not a multiple of any lane count,
    // so the vector loop and the tail both run.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t counts[] = {0, 1, 2, 3, 7, 255, 8421504, 8421505, kMax - 2, kMax - 1};
    const std::int32_t sumsNearTheLimit[] = {0, 1, kMax - 255, kMax - 254, kMax - 1, kMax};
    const std::uint8_t channels[] = {0, 1, 127, 254, 255};
    std::mt19937 random(3);
    const auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
    const std::size_t n = 20011;
    std::vector<std::int32_t> sums(3 * n), pixelCounts(n);
    std::unique_ptr<bool[]> hit(new bool[n]);
    std::vector<Rgb8> colours(n);
    for (std::size_t k = 0; k < n; ++k) {
        pixelCounts[k] = pick(counts);
        // A sum no count of samples of at most 255 could pass.
        const std::int64_t most = std::min<std::int64_t>(kMax, std::int64_t(255) * pixelCounts[k]);
        for (int c = 0; c < 3; ++c) {
            const std::int64_t sum = random() % 2 ? pick(sumsNearTheLimit) : std::int64_t(random()) % (most + 1);
            sums[3 * k + c] = std::int32_t(std::min(sum, most));
        }
        hit[k] = random() % 4 != 0;
        colours[k] = Rgb8{pick(channels), pick(channels), pick(channels)};
    }

    // What a pass does to each pixel, one at a time.
    std::vector<std::int32_t> expectedSums = sums, expectedCounts = pixelCounts;
    std::vector<Rgb8> expectedFrame(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t* sum = &expectedSums[3 * k];
        const Rgb8& c = colours[k];
        if (hit[k] && sum[0] <= kMax - c.r && sum[1] <= kMax - c.g && sum[2] <= kMax - c.b) {
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            ++expectedCounts[k];
        }
        const std::int32_t count = expectedCounts[k];
        expectedFrame[k] =
            count <= 0 ? Rgb8{127, 127, 127}
                       : Rgb8{std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count), std::uint8_t(sum[2] / count)};
    }

    ForEachSimdTarget([&] {
        std::vector<std::int32_t> s = sums, c = pixelCounts;
        std::vector<Rgb8> frame(n, Rgb8{1, 2, 3});
        AccumulateMany(hit.get(), colours.data(), n, s.data(), c.data(), frame.data());
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_EQ(c[k], expectedCounts[k]) << "pixel " << k;
            for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(s[3 * k + ch], expectedSums[3 * k + ch]) << "pixel " << k;
            ASSERT_EQ(frame[k], expectedFrame[k]) << "pixel " << k << ", count " << c[k];
        }
    });
}

TEST(FastKernels, ApertureTableGivesSampleDiskPoints) {
    // Every angle draw, with distance draws at the ends and in between and a
    // spread of radii, the awkward ones included.
    const ApertureTable& table = TheApertureTable();
    const float radii[] = {0.5f, 0.05f, 1.0f / 3.0f, 7.25f, 1e-30f, 3e38f, kInf};
    for (int first : {0, 1, 2, 16383, 16384, 32766, 32767})
        for (float radius : radii)
            for (int second = 0; second < ApertureTable::kSize; ++second) {
                const float uniforms[2] = {ApertureRandom::ToUniform(first), ApertureRandom::ToUniform(second)};
                float du = 0.0f, dv = 0.0f;
                CLightField::SampleDisk(uniforms, radius, du, dv);
                const double r = std::sqrt(static_cast<double>(uniforms[0])) * static_cast<double>(radius);
                const auto tableDu = static_cast<float>(r * table.angle[second].cos);
                const auto tableDv = static_cast<float>(r * table.angle[second].sin);
                ASSERT_EQ(std::memcmp(&tableDu, &du, sizeof du), 0) << first << " " << second << " " << radius;
                ASSERT_EQ(std::memcmp(&tableDv, &dv, sizeof dv), 0) << first << " " << second << " " << radius;
            }
}
