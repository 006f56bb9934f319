/*
 * Renders synthetic light fields, with a known disparity for each pixel, for the analysis tests. A
 * Scene is a list of axis-aligned SceneLayers, each with a disparity that may slope across the
 * image and a texture. MakeSceneLightField traces nine rays per pixel for every camera of a square
 * grid, keeps the nearest layer each ray meets and averages the colours. It also records the truth
 * at the centre camera. MakeSampleLightField renders the shared sample scene instead and takes its
 * truth from that scene's layers, while BackdropScene and TestScenes build layer lists designed at
 * 128 pixels and scaled to the requested size.
 */
#include "SyntheticScenes.h"

#include <cmath>

#include "SampleScene.h"

namespace {

// Mixes a cell's coordinates and a seed into 32 bits with multiplies, xors and shifts; equal
// inputs give equal outputs, so a texture is the same in every view and every run.
std::uint32_t Hash(std::int64_t x, std::int64_t y, std::uint32_t seed) {
    std::uint64_t h =
        std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= seed * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return std::uint32_t(h);
}

// Value noise: random colours on a grid of cells, blended bilinearly.
void NoiseColour(float x, float y, std::uint32_t seed, float out[3]) {
    // Random colours sit on a lattice 5 pixels apart and are blended by the fractional offsets: x
    // = 12.5 gives gx = 2.5, ix = 2 and fx = 0.5, halfway between cells 2 and 3.
    constexpr float kCell = 5.0f;
    const float gx = x / kCell, gy = y / kCell;
    // floor, not truncation, so negative coordinates from shifted rays fall into the cell on their
    // left.
    const auto ix = std::int64_t(std::floor(gx)), iy = std::int64_t(std::floor(gy));
    const float fx = gx - float(ix), fy = gy - float(iy);
    for (int c = 0; c < 3; ++c) {
        // Bits 8 to 15 of the hash give 0 to 255; each channel offsets the seed so the three
        // channels differ.
        auto at = [&](std::int64_t a, std::int64_t b) { return float((Hash(a, b, seed + 7919u * c) >> 8) & 255u); };
        out[c] = (1 - fx) * (1 - fy) * at(ix, iy) + fx * (1 - fy) * at(ix + 1, iy) + (1 - fx) * fy * at(ix, iy + 1) +
                 fx * fy * at(ix + 1, iy + 1);
    }
}

LightFieldHeader GridHeader(std::int32_t size, std::int32_t cameras) {
    SampleGrid grid{size, size, cameras, cameras};
    return SampleHeader(grid);
}

}  // namespace

// A slope is measured from the layer's centre, or from the origin when that centre is not finite.
float SceneLayer::DisparityAt(float x, float y) const {
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    const bool bounded = std::isfinite(cx) && std::isfinite(cy);
    return disparity + (bounded ? slopeX * (x - cx) + slopeY * (y - cy) : slopeX * x + slopeY * y);
}

SceneLightField MakeSceneLightField(const Scene& scene) {
    const std::int32_t n = scene.size, c = scene.cameras;
    const std::size_t viewSize = std::size_t(n) * std::size_t(n);
    std::vector<Rgb8> samples(viewSize * std::size_t(c) * std::size_t(c));
    // Nine rays per pixel, averaged, so layer edges come out partly covered rather than
    // stair-stepped.
    constexpr int kRays = 3;  // per axis and pixel
    for (std::int32_t v = 0; v < c; ++v)
        for (std::int32_t u = 0; u < c; ++u) {
            // The camera's offset from the grid centre in camera steps: with c = 9, u = 0 gives dx
            // = 4 and the centre camera u = 4 gives 0.
            const double dx = 0.5 * (c - 1) - u, dy = 0.5 * (c - 1) - v;
            Rgb8* view = &samples[viewSize * (std::size_t(v) * std::size_t(c) + std::size_t(u))];
            for (std::int32_t y = 0; y < n; ++y)
                for (std::int32_t x = 0; x < n; ++x) {
                    float sum[3] = {0, 0, 0};
                    for (int b = 0; b < kRays; ++b)
                        for (int a = 0; a < kRays; ++a) {
                            // Sub-rays at x - 1/3, x and x + 1/3, and likewise in y.
                            const float rx = x + (a + 0.5f) / kRays - 0.5f, ry = y + (b + 0.5f) / kRays - 0.5f;
                            // The nearest layer this ray meets: where the reference sees
                            // the point is X = x + d dx, Y = y - d dy, for the d there.
                            const SceneLayer* hit = nullptr;
                            float hitD = -1e30f, hitX = 0, hitY = 0;
                            for (const SceneLayer& layer : scene.layers) {
                                float d = layer.DisparityAt(rx, ry), X = rx, Y = ry;
                                // On a sloped layer the disparity depends on the point and the
                                // point on the disparity, so six fixed-point steps settle it; a
                                // layer without slope is exact after the first step.
                                for (int i = 0; i < 6; ++i) {
                                    X = rx + d * float(dx);
                                    Y = ry - d * float(dy);
                                    d = layer.DisparityAt(X, Y);
                                }
                                // Bounds are half-open; among the layers hit, the largest
                                // disparity (the nearest) wins, and a tie keeps the earlier layer.
                                if (X < layer.x0 || X >= layer.x1 || Y < layer.y0 || Y >= layer.y1 || d <= hitD)
                                    continue;
                                hit = &layer;
                                hitD = d;
                                hitX = X;
                                hitY = Y;
                            }
                            float colour[3] = {128, 128, 128};
                            if (hit != nullptr && hit->texture == Texture::Noise)
                                NoiseColour(hitX, hitY, hit->seed, colour);
                            if (hit != nullptr && hit->texture == Texture::Sky)
                                colour[0] = colour[1] = colour[2] = 90.0f + 60.0f * hitY / float(n);
                            if (hit != nullptr && hit->texture == Texture::Flat)
                                for (int k = 0; k < 3; ++k) colour[k] = float((hit->seed >> (8 * k)) & 255u);
                            for (int k = 0; k < 3; ++k) sum[k] += colour[k];
                        }
                    // The mean of the nine rays, rounded to the nearest byte.
                    auto byte = [](float s) { return std::uint8_t(std::lround(s / (kRays * kRays))); };
                    view[std::size_t(y) * std::size_t(n) + std::size_t(x)] =
                        Rgb8{byte(sum[0]), byte(sum[1]), byte(sum[2])};
                }
        }
    SceneLightField out;
    out.field = std::make_unique<CLightField>(GridHeader(n, c), samples.data(), samples.size());
    out.truth.resize(viewSize);
    // Truth is taken at the centre camera (dx = dy = 0, so X = x): the largest disparity among
    // layers covering the integer pixel. Pixels that no layer covers keep -1e30.
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x) {
            float best = -1e30f;
            for (const SceneLayer& layer : scene.layers) {
                const float d = layer.DisparityAt(float(x), float(y));
                if (x >= layer.x0 && x < layer.x1 && y >= layer.y0 && y < layer.y1 && d > best) best = d;
            }
            out.truth[std::size_t(y) * std::size_t(n) + std::size_t(x)] = best;
        }
    return out;
}

SceneLightField MakeSampleLightField(std::int32_t size, std::int32_t cameras) {
    const SampleGrid grid{size, size, cameras, cameras};
    SceneLightField out;
    out.field = RenderSampleLightField(grid);
    // The centre camera's ray through a pixel's centre, and the nearest layer it meets.
    const double extent = size - 1;
    out.truth.resize(std::size_t(size) * std::size_t(size));
    for (std::int32_t t = 0; t < size; ++t)
        for (std::int32_t s = 0; s < size; ++s) {
            // The pixel is mapped to [-0.5, 0.5] with y flipped, so t = 0 is at the top. The first
            // layer in SampleLayers order that contains the point gives the truth, and pixels no
            // layer contains keep 0.
            const double x = s / extent - 0.5, y = 0.5 - t / extent;
            for (const SampleLayer& layer : SampleLayers())
                if (x >= layer.left && x < layer.right && y >= layer.bottom && y < layer.top) {
                    out.truth[std::size_t(t) * std::size_t(size) + std::size_t(s)] = layer.disparity;
                    break;
                }
        }
    return out;
}

Scene BackdropScene(std::int32_t n) {
    // f scales the 128-pixel design: n = 64 gives f = 0.5.
    const float f = float(n) / 128.0f, inf = 1e30f;
    return Scene{"backdrop",
                 n,
                 9,
                 {{16 * f, 70 * f, 52 * f, 110 * f, 1.5f, 0, 0, Texture::Noise, 21},
                  {70 * f, 40 * f, 104 * f, 90 * f, 0.75f, 0, 0, Texture::Noise, 22},
                  {-inf, -inf, inf, inf, 0.0f, 0, 0, Texture::Sky, 0}}};
}

std::vector<Scene> TestScenes(std::int32_t n) {
    const float f = float(n) / 128.0f, inf = 1e30f;
    std::vector<Scene> scenes;
    // A floor-like plane tilting away, its disparity from -0.6 at the top to 0.9 at the bottom.
    scenes.push_back(
        {"slanted plane", n, 9, {{-inf, -inf, inf, inf, -0.6f, 0.0f, 1.5f / float(n), Texture::Noise, 3}}});
    // A near square before a far wall: occluding edges all round.
    scenes.push_back({"occluding edges",
                      n,
                      9,
                      {{30 * f, 34 * f, 90 * f, 96 * f, 1.3f, 0, 0, Texture::Noise, 5},
                       {-inf, -inf, inf, inf, -0.4f, 0, 0, Texture::Noise, 6}}});
    // Bars three pixels wide before a wall.
    Scene thin{"thin objects", n, 9, {}};
    // Left edges at 20, 45, 70 and 95 design pixels, scaled by f. The width adds 3 unscaled
    // pixels, so the bars stay 3 pixels wide at any n.
    for (int i = 0; i < 4; ++i)
        thin.layers.push_back(
            {(20 + 25 * i) * f, 10 * f, (20 + 25 * i) * f + 3, 118 * f, 1.0f, 0, 0, Texture::Noise, 10u + i});
    thin.layers.push_back({-inf, -inf, inf, inf, 0.0f, 0, 0, Texture::Noise, 9});
    scenes.push_back(thin);
    // A flat grey panel before a textured wall.
    scenes.push_back({"textureless region",
                      n,
                      9,
                      {{40 * f, 40 * f, 88 * f, 88 * f, 0.7f, 0, 0, Texture::Flat, 0x707070},
                       {-inf, -inf, inf, inf, 0.1f, 0, 0, Texture::Noise, 12}}});
    // Tests index this vector, such as [1] for the occluding edges, so the order matters.
    return scenes;
}
