#include "app/BandedDisparityMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Rows beyond a trial's vertical move that a pixel's cost reaches: the cubic
// reads and the aggregation window, with room to spare.
constexpr std::int32_t kReachRows = 12;
// Mapped rows of a band: at least this many, and twice its margin, so that
// at most half of a band's work is its margins'.
constexpr std::int32_t kMinBandRows = 32;
// The most pixel-camera-trial terms of one band: a few seconds of a core.
constexpr double kMaxBandWork = 4.0e9;
// As the map spaces its trials: a quarter pixel at the outermost camera.
constexpr double kStepAtEdge = 0.25;

// The light field of rows [first, last) of every view of field, moving
// as many pixels down per camera step as the whole views do.
std::unique_ptr<CLightField> BandOf(const CLightField& field, std::int32_t first, std::int32_t last) {
    const std::int32_t rows = last - first;
    LightFieldHeader header = field.Header();
    header.tCount = rows;
    // The divisor turns a shift into a share of the rows' span.
    header.tShiftDivisor = float(double(field.tShiftDivisor) * double(rows - 1) / double(field.tCount - 1));

    const std::size_t rowSize = std::size_t(field.sCount), viewSize = rowSize * std::size_t(field.tCount);
    const std::size_t bandView = rowSize * std::size_t(rows), views = std::size_t(field.uCount) * field.vCount;
    std::vector<Rgb8> samples(bandView * views);
    for (std::size_t view = 0; view < views; ++view)
        std::memcpy(&samples[view * bandView], &field.samples[view * viewSize + std::size_t(first) * rowSize],
                    bandView * sizeof(Rgb8));
    return std::make_unique<CLightField>(header, samples.data(), samples.size());
}

}  // namespace

DisparityOptions BandedMapOptions(const DisparityRange& range) {
    DisparityOptions options;
    options.range = range;
    options.stepAtEdge = kStepAtEdge;
    options.semiGlobal = false;
    options.edgeMedian = false;
    return options;
}

std::int32_t BandMargin(const CLightField& field, const DisparityRange& range) {
    std::int32_t u = 0, v = 0;
    ReferenceCamera(field, 0.0f, 0.0f, u, v);
    const double reach = double(std::max(v, field.vCount - 1 - v));
    const double largest = std::max(std::abs(range.farthest), std::abs(range.nearest));
    return std::int32_t(std::ceil(largest * RowRatio(field) * reach)) + kReachRows;
}

std::optional<DisparityMap> BandedDisparityMap(const CLightField& field, const DisparityRange& range,
                                               const std::atomic<bool>& stop) {
    if (field.sampleCount <= 0 || !field.samples || stop) return std::nullopt;
    const std::int32_t margin = BandMargin(field, range);
    const std::int32_t bandRows = std::max(kMinBandRows, 2 * margin);

    // What one band costs, with the trials the map would space.
    std::int32_t refU = 0, refV = 0;
    ReferenceCamera(field, 0.0f, 0.0f, refU, refV);
    const double reach = std::max(
        {1.0, double(std::max(refU, field.uCount - 1 - refU)), double(std::max(refV, field.vCount - 1 - refV))});
    const double trials = std::min(512.0, (range.nearest - range.farthest) * reach / kStepAtEdge + 2.0);
    const double bandWork = double(field.sCount) * double(std::min(field.tCount, bandRows + 2 * margin)) *
                            double(field.uCount) * double(field.vCount) * trials;
    if (bandWork > kMaxBandWork) return std::nullopt;

    std::string why;
    if (field.tCount <= bandRows + 2 * margin) return ComputeDisparityMap(field, BandedMapOptions(range), why);

    DisparityMap map;
    map.width = field.sCount;
    map.height = field.tCount;
    const std::size_t area = std::size_t(map.width) * std::size_t(map.height);
    map.disparity.resize(area);
    map.confidence.resize(area);
    for (std::int32_t top = 0; top < field.tCount; top += bandRows) {
        if (stop) return std::nullopt;
        const std::int32_t bottom = std::min(field.tCount, top + bandRows);
        const std::int32_t first = std::max(0, top - margin), last = std::min(field.tCount, bottom + margin);
        std::optional<DisparityMap> band;
        {
            const std::unique_ptr<CLightField> rows = BandOf(field, first, last);
            band = ComputeDisparityMap(*rows, BandedMapOptions(range), why);
        }
        if (!band) return std::nullopt;
        // The band's mapped rows, away from its edges.
        const std::size_t from = std::size_t(top - first) * std::size_t(map.width);
        const std::size_t to = std::size_t(top) * std::size_t(map.width);
        const std::size_t count = std::size_t(bottom - top) * std::size_t(map.width);
        std::copy_n(band->disparity.begin() + std::ptrdiff_t(from), count, map.disparity.begin() + std::ptrdiff_t(to));
        std::copy_n(band->confidence.begin() + std::ptrdiff_t(from), count,
                    map.confidence.begin() + std::ptrdiff_t(to));
        map.refU = band->refU;
        map.refV = band->refV;
        map.searched = band->searched;
        map.rangeSource = band->rangeSource;
    }
    return map;
}
