// The disparity map of a 9 x 9 light field of 512 x 512 views (the sample
// scene), and its cost volume side by side with the reference:
//   DisparityMap: the whole map of the centre view, default options, on
//     every core the process may use (run under taskset -c 0,1 for two);
//   DisparityCostSlice/fast and /reference: one slice of the half-grid cost
//     volume (80 views, full resolution), fast and plain, on one thread.
// bench/disparity_ratio.py runs them in one run and prints the ratio.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "SampleScene.h"
#include "analysis/CostVolume.h"
#include "analysis/DisparityMap.h"
#include "lightfield/LightField.h"

namespace {

constexpr std::int32_t kSize = 512;
constexpr std::int32_t kCameras = 9;

const CLightField& NineByNine() {
    static const std::unique_ptr<CLightField> field =
        RenderSampleLightField(SampleGrid{kSize, kSize, kCameras, kCameras});
    return *field;
}

void DisparityMapOfCentreView(benchmark::State& state) {
    const CLightField& field = NineByNine();
    std::string why;
    for (auto _ : state) {
        const std::optional<DisparityMap> map = ComputeDisparityMap(field, DisparityOptions{}, why);
        if (!map) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(DisparityMapOfCentreView)->Name("DisparityMap")->Unit(benchmark::kMillisecond)->UseRealTime();

void DisparityCostSlice(benchmark::State& state) {
    const bool reference = state.range(0) == 0;
    DisparityViews views;
    if (!MakeDisparityViews(NineByNine(), kCameras / 2, kCameras / 2, DisparityRange{0.0, 1.0}, 0.5, views).empty())
        state.SkipWithError("no views");
    CostSliceMaker fast(views, CostViews::HalfGrids);
    std::vector<float> slice(std::size_t(kSize) * kSize);
    for (auto _ : state) {
        if (reference)
            ReferenceCostSlice(views, CostViews::HalfGrids, 1, slice.data());
        else
            fast.Make(1, slice.data());
        benchmark::DoNotOptimize(slice.data());
    }
}
BENCHMARK(DisparityCostSlice)
    ->Name("DisparityCostSlice/reference")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DisparityCostSlice)->Name("DisparityCostSlice/fast")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
