/*
 * Semi-global aggregation of a per-trial cost volume: AggregateLine runs the path recurrence along
 * one row or column and adds each pixel's path costs into a shared sum. SemiGlobalAggregate sweeps
 * rightwards and down, then leftwards and up. Each direction spreads its lines over threads, each
 * thread with its own PathScratch, and a direction's lines touch disjoint pixels of sum.
 * ParallelFor joins before the next direction starts, so no two threads ever write the same entry.
 */
#include "analysis/SemiGlobal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/ParallelFor.h"

namespace {

// The path costs along one line of n pixels, first at first and each next
// stride further, added into sum.
struct PathScratch {
    std::vector<float> previous, current;
};

void AggregateLine(const std::vector<float>& volume, std::size_t area, std::size_t trials, const float* guide,
                   std::size_t first, std::ptrdiff_t stride, std::int32_t n, const SemiGlobalSettings& s,
                   PathScratch& scratch, std::vector<float>& sum) {
    std::vector<float>& before = scratch.previous;
    std::vector<float>& now = scratch.current;
    before.assign(trials, 0.0f);
    now.assign(trials, 0.0f);
    float bestBefore = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        // With a negative stride, first is the line's far end and p counts back towards its start.
        const std::size_t p = std::size_t(std::ptrdiff_t(first) + std::ptrdiff_t(i) * stride);
        if (i == 0) {
            for (std::size_t k = 0; k < trials; ++k) now[k] = volume[k * area + p];
        } else {
            const float step = std::abs(guide[p] - guide[std::size_t(std::ptrdiff_t(p) - stride)]);
            // With the defaults (small 1, large 12, edge 2): a guide step of 0 gives jump 12, a
            // step of 2 gives 6, and a step of 22 gives 1, the floor of small.
            const float jump = std::max(s.small, s.large * s.edge / (s.edge + step));
            for (std::size_t k = 0; k < trials; ++k) {
                float best = std::min(before[k], bestBefore + jump);
                if (k > 0) best = std::min(best, before[k - 1] + s.small);
                if (k + 1 < trials) best = std::min(best, before[k + 1] + s.small);
                // Subtracting bestBefore from every trial alike keeps the costs bounded along long
                // lines, yet leaves which trial is cheapest unchanged.
                now[k] = volume[k * area + p] + best - bestBefore;
            }
        }
        bestBefore = std::numeric_limits<float>::max();
        for (std::size_t k = 0; k < trials; ++k) {
            sum[k * area + p] += now[k];
            bestBefore = std::min(bestBefore, now[k]);
        }
        std::swap(before, now);
    }
}

}  // namespace

void SemiGlobalAggregate(std::vector<float>& volume, std::int32_t w, std::int32_t h, std::size_t trials,
                         const std::vector<float>& guide, const SemiGlobalSettings& settings, unsigned threads) {
    const std::size_t area = std::size_t(w) * std::size_t(h);
    std::vector<float> sum(volume.size(), 0.0f);
    auto scratch = [] { return PathScratch{}; };
    // Rightwards and leftwards along each row, then down and up each column:
    // the lines of one direction touch disjoint pixels.
    for (const bool forward : {true, false}) {
        ParallelFor(std::size_t(h), threads, scratch, [&](PathScratch& s, std::size_t y) {
            const std::size_t start = y * std::size_t(w) + (forward ? 0 : std::size_t(w - 1));
            AggregateLine(volume, area, trials, guide.data(), start, forward ? 1 : -1, w, settings, s, sum);
        });
        ParallelFor(std::size_t(w), threads, scratch, [&](PathScratch& s, std::size_t x) {
            const std::size_t start = x + (forward ? 0 : std::size_t(h - 1) * std::size_t(w));
            AggregateLine(volume, area, trials, guide.data(), start, forward ? std::ptrdiff_t(w) : -std::ptrdiff_t(w),
                          h, settings, s, sum);
        });
    }
    // The input volume is read by every direction, so the sums live apart until all four paths are
    // done.
    volume.swap(sum);
}
