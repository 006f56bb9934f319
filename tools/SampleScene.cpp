#include "SampleScene.h"

#include <cmath>
#include <vector>

#include "lightfield/FocusModel.h"

namespace {

constexpr int kRaysPerAxis = 4;  // rays per pixel along each image axis

const std::array<SampleLayer, kSampleLayerCount> kLayers = {{
    {"near", 1.0f, -0.44f, -0.12f, -0.44f, -0.10f, {{220, 40, 40}, {240, 240, 240}, 20.0f}},
    {"middle", 0.5f, -0.30f, 0.20f, -0.30f, 0.15f, {{40, 170, 60}, {20, 30, 20}, 28.0f}},
    {"far", 0.25f, -0.10f, 0.44f, -0.05f, 0.44f, {{40, 70, 220}, {240, 210, 60}, 36.0f}},
    {"background", 0.125f, -1e30f, 1e30f, -1e30f, 1e30f, {{150, 120, 90}, {90, 100, 110}, 14.0f}},
}};

const Rgb8& CheckerColour(const Checker& c, double x, double y) {
    const auto cx = static_cast<long long>(std::floor(x * c.cellsPerUnit));
    const auto cy = static_cast<long long>(std::floor(y * c.cellsPerUnit));
    return ((cx + cy) & 1) != 0 ? c.odd : c.even;
}

}  // namespace

const std::array<SampleLayer, kSampleLayerCount>& SampleLayers() { return kLayers; }

LightFieldHeader SampleHeader(const SampleGrid& grid) {
    LightFieldHeader h;
    h.sCount = grid.sCount;
    h.tCount = grid.tCount;
    h.uCount = grid.uCount;
    h.vCount = grid.vCount;

    // The refocus gain is k = 2 x refocusNumerator / focalDistance, and the
    // aperture's radius 0.5 / (Depth of Field position) of the camera
    // plane's width. An aperture move du (normalised u) shifts s by
    // -k du / (2 sShiftDivisor). A point of disparity d moves by
    // +d du (uCount - 1) / (sCount - 1) in s, since u grows leftwards and the
    // point moves against the camera. The two agree when
    // d = k / 2 = refocusNumerator / focalDistance. Along t the point moves by
    // -d dv (vCount - 1) / (tCount - 1), since v grows downwards and t
    // upwards, so the t divisor has the other sign.
    SetWrittenFocusTerms(h, kSampleFocusDisparity, 1.0);
    return h;
}

void RenderSampleImage(const SampleGrid& grid, std::int32_t u, std::int32_t v, Rgb8* image) {
    const double width = grid.sCount - 1;
    const double height = grid.tCount - 1;

    // Camera position in camera steps from the centre of the grid, x right
    // and y up: u counts from the right, v from the top.
    const double cameraX = 0.5 * (grid.uCount - 1) - u;
    const double cameraY = 0.5 * (grid.vCount - 1) - v;

    // Where a ray meets each plane, relative to where the central camera's
    // ray through the same pixel meets it: the plane appears moved against
    // the camera by its disparity per step.
    double layerX[kSampleLayerCount];
    double layerY[kSampleLayerCount];
    for (int l = 0; l < kSampleLayerCount; ++l) {
        layerX[l] = kLayers[l].disparity * cameraX / width;
        layerY[l] = kLayers[l].disparity * cameraY / height;
    }

    for (std::int32_t t = 0; t < grid.tCount; ++t) {
        for (std::int32_t s = 0; s < grid.sCount; ++s) {
            unsigned sum[3] = {0, 0, 0};
            for (int b = 0; b < kRaysPerAxis; ++b) {
                // View y of this ray (row t = 0 is the top), then on each plane.
                const double rayY = 0.5 - (t + (b + 0.5) / kRaysPerAxis - 0.5) / height;
                for (int a = 0; a < kRaysPerAxis; ++a) {
                    const double rayX = (s + (a + 0.5) / kRaysPerAxis - 0.5) / width - 0.5;
                    // The nearest plane whose rectangle the ray hits.
                    for (int l = 0; l < kSampleLayerCount; ++l) {
                        const SampleLayer& layer = kLayers[l];
                        const double x = rayX + layerX[l];
                        const double y = rayY + layerY[l];
                        if (x < layer.left || x >= layer.right || y < layer.bottom || y >= layer.top) continue;
                        const Rgb8& c = CheckerColour(layer.texture, x, y);
                        sum[0] += c.r;
                        sum[1] += c.g;
                        sum[2] += c.b;
                        break;
                    }
                }
            }
            constexpr unsigned kRays = kRaysPerAxis * kRaysPerAxis;
            image[std::size_t(t) * std::size_t(grid.sCount) + std::size_t(s)] =
                Rgb8{static_cast<std::uint8_t>((sum[0] + kRays / 2) / kRays),
                     static_cast<std::uint8_t>((sum[1] + kRays / 2) / kRays),
                     static_cast<std::uint8_t>((sum[2] + kRays / 2) / kRays)};
        }
    }
}

std::unique_ptr<CLightField> RenderSampleLightField(const SampleGrid& grid) {
    const std::size_t image = std::size_t(grid.sCount) * std::size_t(grid.tCount);
    std::vector<Rgb8> samples(image * std::size_t(grid.uCount) * std::size_t(grid.vCount));
    for (std::int32_t v = 0; v < grid.vCount; ++v)
        for (std::int32_t u = 0; u < grid.uCount; ++u)
            RenderSampleImage(grid, u, v,
                              &samples[image * (std::size_t(v) * std::size_t(grid.uCount) + std::size_t(u))]);
    return std::make_unique<CLightField>(SampleHeader(grid), samples.data(), samples.size());
}
