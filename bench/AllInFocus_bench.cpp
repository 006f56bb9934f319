// The all-in-focus still of the default sample at mirelo-render's default
// size (320 x 320), Depth of Field 1, all cores, side by side with its parts:
//   AllInFocus/map: the disparity map of the centre view it focuses by;
//   AllInFocus/stack: the stack of converged frames and their blend, given
//     the map;
//   AllInFocus/frame: one converged frame, for the stack's cost in frames.
// bench/all_in_focus_ratio.py runs them in one run and prints the ratios.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchSettings.h"
#include "analysis/DisparityMap.h"
#include "lightfield/LightField.h"
#include "render/core/AllInFocus.h"
#include "render/core/ConvergedRenderer.h"
#include "render/core/ViewSettings.h"

namespace {

constexpr std::int32_t kSize = 320;

const DisparityMap& CentreMap() {
    static const DisparityMap map = [] {
        std::string why;
        return ComputeDisparityMap(DefaultSample(), DisparityOptions{}, why).value_or(DisparityMap{});
    }();
    return map;
}

void AllInFocusMap(benchmark::State& state) {
    std::string why;
    for (auto _ : state) {
        const std::optional<DisparityMap> map = ComputeDisparityMap(DefaultSample(), DisparityOptions{}, why);
        if (!map) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(AllInFocusMap)->Name("AllInFocus/map")->Unit(benchmark::kMillisecond)->UseRealTime();

void AllInFocusStack(benchmark::State& state) {
    const CLightField& field = DefaultSample();
    const DisparityMap& map = CentreMap();
    if (map.disparity.empty()) state.SkipWithError("no map");
    const ViewSettings settings = OpeningSettings();
    // The span of the map's confident pixels, as mirelo-render takes it.
    FocusSpan span{1e30, -1e30, AllInFocusStep(field, settings, kSize, kSize)};
    for (std::size_t p = 0; p < map.disparity.size(); ++p)
        if (map.confidence[p] >= 0.25f) {
            span.from = std::min(span.from, double(map.disparity[p]));
            span.to = std::max(span.to, double(map.disparity[p]));
        }
    AllInFocusRenderer renderer(kSize, kSize);
    for (auto _ : state) {
        const ViewDisparity view{map.disparity.data(), map.width, map.height, map.refU, map.refV};
        const std::vector<float> pixels = PixelDisparities(field, settings, kSize, kSize, view);
        if (!renderer.Render(field, settings, pixels, span)) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
    state.counters["frames"] = double(renderer.FramesRendered());
    state.counters["stack"] = double(renderer.StackFrames());
}
BENCHMARK(AllInFocusStack)->Name("AllInFocus/stack")->Unit(benchmark::kMillisecond)->UseRealTime();

void AllInFocusFrame(benchmark::State& state) {
    ConvergedRenderer renderer(kSize, kSize);
    const ViewSettings settings = OpeningSettings();
    for (auto _ : state) {
        if (!renderer.Render(DefaultSample(), settings)) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(renderer.GetFrame().pixels);
    }
}
BENCHMARK(AllInFocusFrame)->Name("AllInFocus/frame")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
