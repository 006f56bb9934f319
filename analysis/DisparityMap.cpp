/*
 * Computes a disparity map for a light field. The search range is given, estimated by a plane
 * sweep over reduced grey views and then widened, or falls back to -1 to 1. From the range, the
 * reference camera and a trial step, the views are built, and MatchViews fills a cost volume slice
 * by slice in parallel. It optionally aggregates each set's mean before taking the lowest,
 * optionally runs semi-global aggregation, then picks each pixel's best trial with a parabola
 * refinement and a confidence from its best rival. An edge median and a fill of unconfident pixels
 * can follow when reference colours exist.
 */
#include "analysis/DisparityMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/DisparityEstimate.h"
#include "analysis/DisparityFill.h"
#include "analysis/DisparityMedian.h"
#include "analysis/GuidedFilter.h"
#include "analysis/ParallelFor.h"
#include "analysis/SemiGlobal.h"

namespace {

// Caps the trial count through the step chosen in ComputeDisparityMap.
constexpr std::size_t kMaxCandidates = 512;
constexpr float kConfidenceFloor = 2.0f;  // grey levels: a rival cost below this means nothing to match
constexpr std::size_t kRivalGap = 2;      // trials on each side of the best that are not its rivals
constexpr float kGuideEpsilon = 400.0f;   // grey levels squared: windows flatter than this are smoothed flat

// The range to search, and where it came from.
DisparityRange SearchRange(const CLightField& field, const DisparityOptions& options, std::string& source) {
    if (options.range) {
        source = "given";
        return *options.range;
    }
    if (const std::optional<DisparityRange> estimate = EstimateLightFieldRange(field, ThreadsFor(options.threads))) {
        // The estimate leaves out the last 2 % at either end: widen it.
        const double widen = std::max(0.15 * (estimate->nearest - estimate->farthest), 0.1);
        source = "estimated";
        return DisparityRange{estimate->farthest - widen, estimate->nearest + widen};
    }
    source = "the estimate found no clear disparity; searched -1 to 1";
    return DisparityRange{-1.0, 1.0};
}

// One slice's cost, aggregated as the options say.
struct SliceWorker {
    CostSliceMaker cost;
    std::optional<GuidedFilter> guided;
    std::vector<float> scratch;
};

}  // namespace

SweepInput SweepOfLightField(const CLightField& field) {
    const std::int32_t reduction = SweepReduction(field.sCount, field.tCount);
    SweepInput sweep;
    sweep.width = field.sCount / reduction;
    sweep.height = field.tCount / reduction;
    sweep.scaleX = 1.0 / reduction;
    // The vertical scale carries RowRatio(field) as well as the reduction, as the cost's rowRatio
    // does for full-size views.
    sweep.scaleY = RowRatio(field) / reduction;
    const std::size_t viewSize = std::size_t(field.sCount) * std::size_t(field.tCount);
    for (std::size_t index : SweepCameras(field.uCount, field.vCount)) {
        // Cameras row by row from the top-left one; u counts from the right.
        const auto row = std::int32_t(index / std::size_t(field.uCount));
        const auto column = std::int32_t(index % std::size_t(field.uCount));
        // Column counts from the left and u from the right: with 9 cameras across, column 0 is u =
        // 8.
        const std::int32_t u = field.uCount - 1 - column, v = row;
        SweepView view;
        view.x = column - 0.5 * (field.uCount - 1);
        // Offsets are measured from the grid's centre with y up: with 5 rows, row 0 gives y = 2.
        view.y = 0.5 * (field.vCount - 1) - row;
        const Rgb8* pixels = &field.samples[viewSize * (std::size_t(v) * std::size_t(field.uCount) + std::size_t(u))];
        view.grey = ReducedGrey(pixels, field.sCount, field.tCount, reduction);
        sweep.views.push_back(std::move(view));
    }
    return sweep;
}

std::optional<DisparityRange> EstimateLightFieldRange(const CLightField& field, unsigned threads) {
    if (field.sampleCount <= 0 || !field.samples) return std::nullopt;
    return EstimateDisparity(SweepOfLightField(field), threads);
}

std::optional<DisparityMap> ComputeDisparityMap(const CLightField& field, const DisparityOptions& options,
                                                std::string& why) {
    DisparityMap map;
    const DisparityRange range = SearchRange(field, options, map.rangeSource);
    ReferenceCamera(field, options.translateX, options.translateY, map.refU, map.refV);

    // Trials a fixed fraction of a pixel apart at the outermost camera.
    const double reach = std::max({1.0, double(std::max(map.refU, field.uCount - 1 - map.refU)),
                                   double(std::max(map.refV, field.vCount - 1 - map.refV))});
    double step = options.stepAtEdge / reach;
    const double span = std::max(range.nearest - range.farthest, step);
    // Coarsens the step when needed so the range spans at most kMaxCandidates - 2 steps.
    step = std::max(step, span / double(kMaxCandidates - 2));
    DisparityViews views;
    why = MakeDisparityViews(field, map.refU, map.refV, range, step, views);
    // An empty string means the views were built.
    if (!why.empty()) return std::nullopt;
    MatchViews(views, options, step, map);
    return map;
}

void MatchViews(const DisparityViews& views, const DisparityOptions& options, double step, DisparityMap& map) {
    const std::int32_t w = views.width, h = views.height;
    const std::size_t area = std::size_t(w) * std::size_t(h), slices = views.candidates.size();
    std::vector<float> volume(area * slices);

    // The slices, each made and aggregated on its own.
    ParallelFor(
        slices, ThreadsFor(options.threads),
        [&] {
            // Each worker owns its cost planes, guided filter and scratch, which every slice
            // overwrites.
            SliceWorker worker{CostSliceMaker(views, options.views, options.interpolation), std::nullopt, {}};
            if (options.aggregation == CostAggregation::Guided)
                worker.guided.emplace(views.reference, w, h, options.radius, kGuideEpsilon);
            return worker;
        },
        [&](SliceWorker& worker, std::size_t k) {
            // Each set of views aggregated on its own, then the lowest.
            float* slice = &volume[k * area];
            // Each mean is aggregated before the minimum, so a half grid is smoothed over its own
            // means and not over pixels where another set won. With neither Guided nor Box chosen,
            // the raw means are used.
            worker.cost.MakeSetMeans(k);
            std::fill(slice, slice + area, std::numeric_limits<float>::max());
            for (std::size_t set = 0; set < worker.cost.Sets(); ++set) {
                float* mean = worker.cost.SetMean(set);
                if (options.aggregation == CostAggregation::Guided)
                    worker.guided->Apply(mean);
                else if (options.aggregation == CostAggregation::Box)
                    BoxMean(mean, w, h, options.radius, mean, worker.scratch);
                const float penalty = worker.cost.SetPenalty(set);
                for (std::size_t p = 0; p < area; ++p) slice[p] = std::min(slice[p], mean[p] + penalty);
            }
        });

    if (options.semiGlobal) {
        SemiGlobalAggregate(volume, w, h, slices, views.reference, SemiGlobalSettings{}, ThreadsFor(options.threads));
    }

    // Each pixel's best trial, refined, and its confidence.
    map.width = w;
    map.height = h;
    map.searched = DisparityRange{views.candidates.front(), views.candidates.back()};
    map.disparity.resize(area);
    map.confidence.resize(area);
    const std::size_t rows = std::size_t(h);
    ParallelFor(
        rows, ThreadsFor(options.threads), [] { return 0; },
        [&](int, std::size_t y) {
            for (std::size_t p = y * std::size_t(w); p < (y + 1) * std::size_t(w); ++p) {
                std::size_t best = 0;
                // Strict less-than keeps the lowest index on ties.
                for (std::size_t k = 1; k < slices; ++k)
                    if (volume[k * area + p] < volume[best * area + p]) best = k;
                // The lowest cost well away from the best: as low when the
                // valley has a flat bottom (a flat patch) or rivals (noise).
                float rival = std::numeric_limits<float>::max();
                for (std::size_t k = 0; k < slices; ++k)
                    if (k + kRivalGap < best || k > best + kRivalGap) rival = std::min(rival, volume[k * area + p]);
                double at = double(best);
                if (options.subpixel && best > 0 && best + 1 < slices) {
                    const double below = volume[(best - 1) * area + p], here = volume[best * area + p],
                                 above = volume[(best + 1) * area + p];
                    const double curvature = below - 2.0 * here + above;
                    // Moves to the vertex of the parabola through three costs: below 4, here 2 and
                    // above 6 give a curvature of 6 and a shift of -1/6.
                    if (curvature > 0.0) at += std::clamp(0.5 * (below - above) / curvature, -0.5, 0.5);
                }
                // Assumes the candidates run evenly from the first one, step apart.
                map.disparity[p] = float(views.candidates.front() + at * step);
                const double lowest = volume[best * area + p];
                const double confidence = rival == std::numeric_limits<float>::max()
                                              ? 0.0
                                              : (double(rival) - lowest) / (double(rival) + kConfidenceFloor);
                map.confidence[p] = float(std::clamp(confidence, 0.0, 1.0));
            }
        });
    if (options.edgeMedian && !views.referenceColour.empty())
        EdgeMedian(views.referenceColour, w, h, views.candidates.front(), step, MedianSettings{},
                   ThreadsFor(options.threads), map.disparity);
    // The fill runs after the median and uses the confidence of the unfiltered best trials.
    if (options.fill && !views.referenceColour.empty())
        FillUnconfident(views.referenceColour, w, h, map.confidence, FillSettings{}, ThreadsFor(options.threads),
                        map.disparity);
}
