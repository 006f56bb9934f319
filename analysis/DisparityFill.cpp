/*
 * Replaces the disparity of pixels below the confidence threshold with a weighted mean of
 * neighbours taken on a sparse grid around them. Each neighbour is weighted by its confidence
 * squared times a Gaussian of its colour distance from the pixel. Reads come from a copy made
 * before any change, so filled values never feed other fills, and rows can run in parallel in any
 * order.
 */
#include "analysis/DisparityFill.h"

#include <algorithm>
#include <cmath>

#include "analysis/ParallelFor.h"

void FillUnconfident(const std::vector<Rgb8>& colour, std::int32_t w, std::int32_t h,
                     const std::vector<float>& confidence, const FillSettings& settings, unsigned threads,
                     std::vector<float>& disparity) {
    // Neighbours are read from this snapshot, so the result does not depend on which rows other
    // threads have already written.
    const std::vector<float> before = disparity;
    const float inverse = 1.0f / (2.0f * settings.colourSigma * settings.colourSigma);
    // With the default radius 24, the stride is 3, giving 17 × 17 = 289 samples per filled pixel
    // instead of 2401.
    const std::int32_t r = settings.radius, stride = std::max(1, r / 8);
    ParallelFor(
        std::size_t(h), threads, [] { return 0; },
        [&](int, std::size_t row) {
            const auto y = std::int32_t(row);
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t p = std::size_t(y) * std::size_t(w) + std::size_t(x);
                // Written as a negation, so a NaN confidence also counts as unconfident and is
                // filled.
                if (!(confidence[p] < settings.threshold)) continue;
                const Rgb8 c = colour[p];
                double sum = 0.0, weights = 0.0;
                // A sparse grid of the window, aligned on the pixel.
                for (std::int32_t jy = -r; jy <= r; jy += stride) {
                    const std::int32_t qy = y + jy;
                    if (qy < 0 || qy >= h) continue;
                    for (std::int32_t jx = -r; jx <= r; jx += stride) {
                        const std::int32_t qx = x + jx;
                        if (qx < 0 || qx >= w) continue;
                        const std::size_t q = std::size_t(qy) * std::size_t(w) + std::size_t(qx);
                        const float k = confidence[q];
                        // A neighbour with zero confidence adds nothing. The pixel itself still
                        // counts with its own low confidence, since it lies on the grid.
                        if (k <= 0.0f) continue;
                        const float dr = float(c.r) - colour[q].r, dg = float(c.g) - colour[q].g,
                                    db = float(c.b) - colour[q].b;
                        // With a colourSigma of 12, a colour distance of 12 gives a factor of
                        // exp(-0.5), about 0.61, and a distance of 24 gives about 0.14.
                        const float weight = k * k * std::exp(-(dr * dr + dg * dg + db * db) * inverse);
                        sum += double(weight) * before[q];
                        weights += weight;
                    }
                }
                // When every sample was dropped or weighed almost nothing, the pixel keeps its old
                // disparity.
                if (weights > 1e-6) disparity[p] = float(sum / weights);
            }
        });
}
