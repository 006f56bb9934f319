/*
 * Quantises each disparity into bins a fraction of a trial step wide, finds each pixel's least and
 * greatest bin over its window, and rewrites only the pixels whose window reaches more than
 * keepBins from their own bin. For each such pixel, a histogram of the neighbours' bins is built,
 * each neighbour weighted by how close its colour is, and the disparity becomes the weighted
 * median's bin whenever that lies more than keepBins away. The window range must be found before
 * the rows run in parallel, because it both decides which pixels to skip and bounds the histogram
 * span each pixel clears and scans. Each thread gets its own histogram sized to the largest bin.
 */
#include "analysis/DisparityMedian.h"

#include <algorithm>
#include <cmath>

#include "analysis/ParallelFor.h"

namespace {

// The least and greatest of each pixel's (2 r + 1)^2 window, cut at the
// borders: across each row, then down each column.
void WindowRange(const std::vector<std::int32_t>& in, std::int32_t w, std::int32_t h, std::int32_t r,
                 std::vector<std::int32_t>& least, std::vector<std::int32_t>& most) {
    // Row pass: each pixel's least and greatest over its own row's window. For example, with r = 1
    // and a row of 3, 7, 5, the middle pixel gets 3 and 7.
    const std::size_t area = std::size_t(w) * std::size_t(h);
    std::vector<std::int32_t> rowLeast(area), rowMost(area);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::int32_t lo = in[std::size_t(y) * std::size_t(w) + std::size_t(x)], hi = lo;
            for (std::int32_t qx = std::max(0, x - r); qx <= std::min(w - 1, x + r); ++qx) {
                const std::int32_t v = in[std::size_t(y) * std::size_t(w) + std::size_t(qx)];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            rowLeast[std::size_t(y) * std::size_t(w) + std::size_t(x)] = lo;
            rowMost[std::size_t(y) * std::size_t(w) + std::size_t(x)] = hi;
        }
    // The column pass starts from the row results, so each pixel's own row counts even before the
    // loop below reaches qy = y.
    least = rowLeast;
    most = rowMost;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t qy = std::max(0, y - r); qy <= std::min(h - 1, y + r); ++qy) {
            std::int32_t* lo = &least[std::size_t(y) * std::size_t(w)];
            std::int32_t* hi = &most[std::size_t(y) * std::size_t(w)];
            const std::int32_t* qlo = &rowLeast[std::size_t(qy) * std::size_t(w)];
            const std::int32_t* qhi = &rowMost[std::size_t(qy) * std::size_t(w)];
            for (std::int32_t x = 0; x < w; ++x) {
                lo[x] = std::min(lo[x], qlo[x]);
                hi[x] = std::max(hi[x], qhi[x]);
            }
        }
}

}  // namespace

void EdgeMedian(const std::vector<Rgb8>& colour, std::int32_t w, std::int32_t h, double lowest, double step,
                const MedianSettings& settings, unsigned threads, std::vector<float>& disparity) {
    const std::size_t area = std::size_t(w) * std::size_t(h);
    if (area == 0 || colour.size() != area || disparity.size() != area || !(step > 0.0)) return;
    // With step 0.1 and binsPerStep 4, a bin is 0.025 wide.
    const double binWidth = step / double(settings.binsPerStep);
    std::vector<std::int32_t> bin(area);
    std::int32_t bins = 1;
    for (std::size_t p = 0; p < area; ++p) {
        const double at = (double(disparity[p]) - lowest) / binWidth;
        // With lowest -0.1, a disparity of 0.3 gives at = 16 and bin 16. NaN or infinite values
        // fall into bin 0, and the clamp keeps values below lowest at 0 and caps the histogram at
        // 2^20 + 1 bins.
        bin[p] = std::isfinite(at) ? std::int32_t(std::lround(std::clamp(at, 0.0, double(1 << 20)))) : 0;
        bins = std::max(bins, bin[p] + 1);
    }
    const std::int32_t r = settings.radius, keep = settings.keepBins;
    std::vector<std::int32_t> least, most;
    WindowRange(bin, w, h, r, least, most);

    // Colour weights by squared RGB distance, down to where they no longer count.
    const double twoSigma2 = 2.0 * double(settings.colourSigma) * double(settings.colourSigma);
    // With colourSigma 4, twoSigma2 is 32 and reach is 288, so neighbours whose squared RGB
    // distance exceeds 288 are ignored. A distance of 4 (d2 = 16) weighs e^-0.5, about 0.61.
    const auto reach = std::size_t(std::ceil(twoSigma2 * 9.0));  // e^-9: about 1e-4
    std::vector<float> weightOf(reach + 1);
    for (std::size_t d2 = 0; d2 <= reach; ++d2) weightOf[d2] = float(std::exp(-double(d2) / twoSigma2));

    const std::vector<float> before = disparity;
    ParallelFor(
        std::size_t(h), threads, [&] { return std::vector<float>(std::size_t(bins)); },
        [&](std::vector<float>& histogram, std::size_t row) {
            const auto y = std::int32_t(row);
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t p = std::size_t(y) * std::size_t(w) + std::size_t(x);
                // Every median of the window lies within its range.
                if (most[p] - bin[p] <= keep && bin[p] - least[p] <= keep) continue;
                // Every neighbour's bin lies within the pixel's window range, so only that span
                // has to be zeroed before the histogram is reused for this pixel.
                std::fill(histogram.begin() + least[p], histogram.begin() + most[p] + 1, 0.0f);
                const Rgb8 c = colour[p];
                float total = 0.0f;
                // The pixel itself lies in its window with weight 1 (d2 = 0), so total is above
                // zero.
                for (std::int32_t qy = std::max(0, y - r); qy <= std::min(h - 1, y + r); ++qy)
                    for (std::int32_t qx = std::max(0, x - r); qx <= std::min(w - 1, x + r); ++qx) {
                        const std::size_t q = std::size_t(qy) * std::size_t(w) + std::size_t(qx);
                        const int dr = int(c.r) - colour[q].r, dg = int(c.g) - colour[q].g, db = int(c.b) - colour[q].b;
                        const auto d2 = std::size_t(dr * dr + dg * dg + db * db);
                        if (d2 > reach) continue;
                        histogram[std::size_t(bin[q])] += weightOf[d2];
                        total += weightOf[d2];
                    }
                float below = 0.0f;
                // The first bin at which the running sum reaches half the total is the weighted
                // median. The bins in this span add up to total, so the loop always reaches the
                // break.
                for (std::int32_t b = least[p]; b <= most[p]; ++b) {
                    below += histogram[std::size_t(b)];
                    if (below < 0.5f * total) continue;
                    // Only a median more than keep bins away replaces the value, and it is written
                    // back as the bin's disparity.
                    if (std::abs(b - bin[p]) > keep) disparity[p] = float(lowest + double(b) * binWidth);
                    break;
                }
            }
        });
}
