#include "render/core/ConvergedQuadrature.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/FastLookup.h"
#include "render/core/LookupGrid.h"
#include "render/core/PassBuffers.h"
#include "render/core/PassWorkers.h"

namespace {

// Rings and points per ring: 256 points, each standing for an equal share
// of the disc's area. Each point costs about a pass, so the count is the
// frame's cost. On the sample scene at the narrowest aperture 256 points
// come within RMS 0.21 of a long run, where a thousand passes come within
// 0.26; 1024 points gain little (0.17), 64 close on the bound (0.24).
constexpr int kRings = 8;
constexpr int kPointsPerRing = 32;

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
    // Each fixes the camera and the image shift for every pixel, so its
    // lookups split into per-column and per-row tables as a pinhole pass's
    // do: the columns' tables are made here, once per point.
    const LookupGrid grid = MakeLookupGrid(lightField, settings.interpolationEnabled != 0);
    struct Point {
        float dv = 0.0f;
        bool camera = false;  // whether the camera's cell hits
        std::int32_t cameraIndex = 0;
        double wu = 0.0, wv = 0.0;
    };
    const std::size_t n = std::size_t(width);
    std::vector<Point> points;
    std::vector<std::int32_t> columnIndex;
    std::vector<double> columnWeight;
    try {
        points.resize(kRings * kPointsPerRing);
        columnIndex.resize(points.size() * n);
        columnWeight.resize(points.size() * n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int ring = 0; ring < kRings; ++ring)
        for (int k = 0; k < kPointsPerRing; ++k) {
            const std::size_t index = std::size_t(ring * kPointsPerRing + k);
            const float uniforms[2] = {float((ring + 0.5) / kRings), float((k + 0.5) / kPointsPerRing)};
            float du = 0.0f;
            Point& p = points[index];
            CLightField::SampleDisk(uniforms, radius, du, p.dv);
            // The camera and the shifted image columns, as the ray forms them.
            const auto uCamera = static_cast<float>((double(du) + double(u)) + 0.5);
            const auto vCamera = static_cast<float>((double(p.dv) + double(v)) + 0.5);
            std::int32_t uLo = 0, vLo = 0;
            p.camera =
                FindAxisCell(grid, 2, uCamera, uLo, p.wu) && FindAxisCell(grid, 3, 1.0 - double(vCamera), vLo, p.wv);
            p.cameraIndex = grid.step[2] * uLo + grid.step[3] * vLo;
            const double sShift = ((gain * double(du)) / double(lightField.sShiftDivisor)) * 0.5;
            for (std::size_t j = 0; j < n; ++j) {
                const auto column = static_cast<float>(double(j) / double(width));
                const auto s = static_cast<float>(double(column) - sShift);
                std::int32_t sLo = 0;
                double& weight = columnWeight[index * n + j];
                weight = 0.0;
                columnIndex[index * n + j] = FindAxisCell(grid, 0, s, sLo, weight) ? sLo : -1;
            }
        }

    // A chunk of rows goes through the points one by one. Through each, the
    // chunk's consecutive rows that read the same image rows (about as many
    // as the view has rows to each image row) go together, so that their
    // corners are read once.
    std::atomic<bool> allocated{true};
    const PassWorkers::RowWork rows = [&](std::int32_t begin, std::int32_t end) {
        try {
            const auto chunk = std::size_t(end - begin);
            std::vector<std::int32_t> sums(3 * n * chunk);  // per row: n reds, n greens, n blues
            std::vector<std::int32_t> counts(n * chunk);
            std::vector<std::int32_t> rowIndex(chunk);
            std::vector<double> rowWeight(chunk);
            for (std::size_t index = 0; index < points.size(); ++index) {
                const Point& p = points[index];
                if (!p.camera) continue;
                for (std::size_t r = 0; r < chunk; ++r) {
                    const std::int32_t i = begin + std::int32_t(r);
                    // The shifted image row, as the ray forms it.
                    const auto tRow = static_cast<float>(i / double(height));
                    const auto tShifted = static_cast<float>(
                        double(tRow) - ((gain * double(p.dv)) / double(lightField.tShiftDivisor)) * 0.5);
                    std::int32_t tLo = 0;
                    rowWeight[r] = 0.0;
                    rowIndex[r] = FindAxisCell(grid, 1, 1.0 - double(tShifted), tLo, rowWeight[r])
                                      ? grid.step[1] * tLo + p.cameraIndex
                                      : -1;
                }
                for (std::size_t r = 0; r < chunk;) {
                    std::size_t e = r + 1;
                    while (e < chunk && rowIndex[e] == rowIndex[r]) ++e;
                    if (rowIndex[r] >= 0) {
                        FixedCameraRows run;
                        run.columnIndex = &columnIndex[index * n];
                        run.columnWeight = &columnWeight[index * n];
                        run.rowIndex = rowIndex[r];
                        run.rowWeights = &rowWeight[r];
                        run.rows = e - r;
                        run.wu = p.wu;
                        run.wv = p.wv;
                        AddFixedCameraRows(grid, run, n, &sums[3 * n * r], &counts[n * r]);
                    }
                    r = e;
                }
            }
            // Averages truncated, as a pass truncates its own.
            for (std::size_t r = 0; r < chunk; ++r) {
                const std::int32_t* red = &sums[3 * n * r];
                const std::int32_t* green = red + n;
                const std::int32_t* blue = green + n;
                const std::int32_t* count = &counts[n * r];
                Rgb8* out = frame + (std::size_t(begin) + r) * n;
                for (std::size_t j = 0; j < n; ++j)
                    out[j] = count[j] == 0 ? kNoSampleGrey
                                           : Rgb8{std::uint8_t(red[j] / count[j]), std::uint8_t(green[j] / count[j]),
                                                  std::uint8_t(blue[j] / count[j])};
            }
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    };
    workers.Run(height, rows);
    return allocated.load();
}
