// The converged renderer, side by side with what it is measured against:
//   ConvergedViewerFrame / ProgressiveViewerPass: a converged frame and one
//     progressive pass at the viewer's view size (378 x 330), on the
//     default sample with Depth of Field 1, all cores;
//   ConvergedOneThread: a 256 x 256 converged frame of the default sample on
//     one thread, for the numpy shift-and-sum peer (shift_and_sum.py) over
//     the same views and output size;
//   ConvergedLarge: a 1024 x 1024 converged frame of the sample scene with
//     17 x 17 images of 1024 x 1024, all cores;
//   ConvergedNarrowDisc / ConvergedWideDisc: a 1024 x 1024 converged frame
//     of the default sample at Depth of Field 10 (the narrowest aperture,
//     rendered by quadrature) and at 1, all cores.
// bench/converged_ratios.py runs them and the peer in one run and prints
// the ratios.

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "BenchSettings.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ConvergedRenderer.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/ViewSettings.h"

namespace {

constexpr std::int32_t kViewWidth = 378;  // the viewer's view area
constexpr std::int32_t kViewHeight = 330;

void RenderConverged(benchmark::State& state, const CLightField& lightField, std::int32_t width, std::int32_t height,
                     int threads, int depthOfField = 1) {
    ConvergedRenderer renderer(width, height, threads);
    const ViewSettings settings = OpeningSettings(depthOfField);
    for (auto _ : state) {
        if (!renderer.Render(lightField, settings)) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
    state.counters["threads"] = renderer.GetThreadCount();
}

void ConvergedViewerFrame(benchmark::State& state) {
    RenderConverged(state, DefaultSample(), kViewWidth, kViewHeight, 0);
}
BENCHMARK(ConvergedViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProgressiveViewerPass(benchmark::State& state) {
    const CLightField& lightField = DefaultSample();
    const ViewSettings settings = OpeningSettings();
    ApertureRandom::Seed(1);
    ProgressiveRenderer renderer(kViewWidth, kViewHeight, 0);
    for (auto _ : state) {
        renderer.RenderPass(lightField, settings);
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
    state.counters["threads"] = renderer.GetThreadCount();
}
BENCHMARK(ProgressiveViewerPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvergedOneThread(benchmark::State& state) {
    const CLightField& lightField = DefaultSample();
    RenderConverged(state, lightField, lightField.sCount, lightField.tCount, 1);
}
BENCHMARK(ConvergedOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvergedLarge(benchmark::State& state) { RenderConverged(state, SampleOfImageSize(1024), 1024, 1024, 0); }
BENCHMARK(ConvergedLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvergedNarrowDisc(benchmark::State& state) { RenderConverged(state, DefaultSample(), 1024, 1024, 0, 10); }
BENCHMARK(ConvergedNarrowDisc)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvergedWideDisc(benchmark::State& state) { RenderConverged(state, DefaultSample(), 1024, 1024, 0, 1); }
BENCHMARK(ConvergedWideDisc)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
