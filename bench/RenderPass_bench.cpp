// One progressive render pass over a 324 x 330 view of the default sample,
// with interpolation and depth of field on and off, timed per pixel: the
// fast pass (RenderPass) on one thread and on all cores, and the reference
// pass, side by side so that their ratios can be read from one run:
//   bench/pass_ratios.py build/bench/mirelo_bench
// runs them with repetitions and prints min and median per pixel and ratios.
//
// RenderPassFootprint times the same fast pass, interpolated with depth of
// field, on the sample scene at smaller image sizes: the same view, the same
// lookups and the same arithmetic, over less memory. How its time grows with
// the size shows how much of the pass is waiting for memory:
//   bench/footprint.py build/bench/mirelo_bench

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "BenchSettings.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/ViewSettings.h"

namespace {

constexpr std::int32_t kWidth = 324;
constexpr std::int32_t kHeight = 330;

// The pass argument: the reference pass, or the fast pass on one thread or
// on one thread per core.
enum class Pass { Reference = 0, FastOneThread = 1, FastAllCores = 2 };

void CountPixels(benchmark::State& state, const ProgressiveRenderer& renderer) {
    // Seconds per pixel (shown with an SI prefix: "n" is nanoseconds).
    const double pixels = double(kWidth) * double(kHeight);
    state.counters["time_per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
    state.counters["threads"] = renderer.GetThreadCount();
}

void RenderPass(benchmark::State& state) {
    const CLightField& lightField = DefaultSample();
    const ViewSettings settings = OpeningSettings(1, state.range(0) != 0, state.range(1) != 0);
    const auto pass = Pass(state.range(2));

    ApertureRandom::Seed(1);
    ProgressiveRenderer renderer(kWidth, kHeight, pass == Pass::FastAllCores ? 0 : 1);
    for (auto _ : state) {
        if (pass != Pass::Reference)
            renderer.RenderPass(lightField, settings);
        else
            renderer.RenderReferencePass(lightField, settings);
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
    CountPixels(state, renderer);
}

BENCHMARK(RenderPass)
    ->ArgNames({"interpolation", "depth_of_field", "pass"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void RenderPassFootprint(benchmark::State& state) {
    const CLightField& lightField = SampleOfImageSize(std::int32_t(state.range(0)));
    const ViewSettings settings = OpeningSettings();
    ApertureRandom::Seed(1);
    ProgressiveRenderer renderer(kWidth, kHeight, std::int32_t(state.range(1)));
    for (auto _ : state) {
        renderer.RenderPass(lightField, settings);
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
    CountPixels(state, renderer);
}

// Images of 32 (0.9 MB of samples), 64 (3.6 MB), 128 (14 MB) and 256 (57 MB,
// the default sample), on one thread and on all cores (0).
BENCHMARK(RenderPassFootprint)
    ->ArgNames({"image_size", "threads"})
    ->ArgsProduct({{32, 64, 128, 256}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
