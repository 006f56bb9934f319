#include "render/core/ConvergedQuadrature.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/FastLookup.h"
#include "render/core/PassBuffers.h"
#include "render/core/PassWorkers.h"

namespace {

// Rings and points per ring: 1024 points, each standing for an equal share
// of the disc's area.
constexpr int kRings = 16;
constexpr int kPointsPerRing = 64;

// The disc's radius in camera steps, along the wider axis of cameras, and
// in samples, along the image axis it shifts further.
void DiscSize(const CLightField& lightField, const ViewSettings& settings, double& steps, double& samples) {
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = FocusArgument(settings.focalDistance, lightField.focusScale);
    const double apertureScale = lightField.apertureScale;
    const double radius = std::abs(double(static_cast<float>((apertureScale / double(aperture)) * 0.5)));
    const double gain =
        RefocusGain(lightField.refocusNumerator, lightField.refocusDivisor, lightField.apertureScale, focus);
    const double sShift = (lightField.sCount - 1.0) * gain / (2.0 * double(lightField.sShiftDivisor));
    const double tShift = (lightField.tCount - 1.0) * gain / (2.0 * double(lightField.tShiftDivisor));
    steps = radius * (std::max(lightField.uCount, lightField.vCount) - 1.0);
    samples = radius * std::max(std::abs(sShift), std::abs(tShift));
}

// A disc narrower than this many camera steps and samples (in radius) is
// rendered by quadrature.
constexpr double kNarrowSteps = 1.0;
constexpr double kNarrowSamples = 1.0;

}  // namespace

bool NeedsConvergedQuadrature(const CLightField& lightField, const ViewSettings& settings) {
    // Without interpolation a lookup is a sample as it is: nothing truncates.
    if (settings.interpolationEnabled == 0 || settings.depthOfFieldEnabled == 0) return false;
    double steps = 0.0, samples = 0.0;
    DiscSize(lightField, settings, steps, samples);
    return steps < kNarrowSteps && samples < kNarrowSamples;
}

bool RenderConvergedQuadrature(const CLightField& lightField, const ViewSettings& settings, std::int32_t width,
                               std::int32_t height, PassWorkers& workers, Rgb8* frame) {
    // The ray's parameters, as a pass forms them.
    const float u = -settings.translateX;
    const float v = settings.translateY;
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = FocusArgument(settings.focalDistance, lightField.focusScale);
    const double apertureScale = lightField.apertureScale;
    const auto radius = static_cast<float>((apertureScale / double(aperture)) * 0.5);
    const double gain =
        RefocusGain(lightField.refocusNumerator, lightField.refocusDivisor, lightField.apertureScale, focus);

    // The aperture points, as a pass's uniforms would place them: the
    // distance from the square root of the ring's middle share of the area.
    struct Point {
        float du, dv;
    };
    std::vector<Point> points;
    try {
        points.reserve(kRings * kPointsPerRing);
        for (int ring = 0; ring < kRings; ++ring)
            for (int k = 0; k < kPointsPerRing; ++k) {
                const float uniforms[2] = {float((ring + 0.5) / kRings), float((k + 0.5) / kPointsPerRing)};
                Point p;
                CLightField::SampleDisk(uniforms, radius, p.du, p.dv);
                points.push_back(p);
            }
    } catch (const std::bad_alloc&) {
        return false;
    }

    std::atomic<bool> allocated{true};
    const PassWorkers::RowWork rows = [&](std::int32_t begin, std::int32_t end) {
        try {
            const std::size_t n = std::size_t(width);
            std::vector<float> s(n), t(n), uc(n), vc(n), column(n);
            std::vector<Rgb8> colour(n);
            std::unique_ptr<bool[]> hit(new bool[n]);
            std::vector<std::int64_t> sums(3 * n);
            std::vector<std::int32_t> counts(n);
            for (std::size_t j = 0; j < n; ++j) column[j] = static_cast<float>(double(j) / double(width));
            for (std::int32_t i = begin; i < end; ++i) {
                const auto tRow = static_cast<float>(i / double(height));
                std::fill(sums.begin(), sums.end(), 0);
                std::fill(counts.begin(), counts.end(), 0);
                for (const Point& p : points) {
                    // The shifted image position and the camera, as the ray forms them.
                    const auto tShifted = static_cast<float>(
                        double(tRow) - ((gain * double(p.dv)) / double(lightField.tShiftDivisor)) * 0.5);
                    const auto uCamera = static_cast<float>((double(p.du) + double(u)) + 0.5);
                    const auto vCamera = static_cast<float>((double(p.dv) + double(v)) + 0.5);
                    const double sShift = ((gain * double(p.du)) / double(lightField.sShiftDivisor)) * 0.5;
                    for (std::size_t j = 0; j < n; ++j) {
                        s[j] = static_cast<float>(double(column[j]) - sShift);
                        t[j] = tShifted;
                        uc[j] = uCamera;
                        vc[j] = vCamera;
                    }
                    LookUpMany(lightField, s.data(), t.data(), uc.data(), vc.data(), n, settings.interpolationEnabled,
                               colour.data(), hit.get());
                    for (std::size_t j = 0; j < n; ++j) {
                        if (!hit[j]) continue;
                        sums[3 * j] += colour[j].r;
                        sums[3 * j + 1] += colour[j].g;
                        sums[3 * j + 2] += colour[j].b;
                        ++counts[j];
                    }
                }
                // Averages truncated, as a pass truncates its own.
                Rgb8* out = frame + std::size_t(i) * n;
                for (std::size_t j = 0; j < n; ++j)
                    out[j] = counts[j] == 0 ? kNoSampleGrey
                                            : Rgb8{std::uint8_t(sums[3 * j] / counts[j]),
                                                   std::uint8_t(sums[3 * j + 1] / counts[j]),
                                                   std::uint8_t(sums[3 * j + 2] / counts[j])};
            }
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    };
    workers.Run(height, rows);
    return allocated.load();
}
