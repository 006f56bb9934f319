// Loading a light field file of about 1 GB (from the page cache once it has
// been written), in bytes per second.

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "lightfield/LightField.h"

namespace {

void LoadLightField(benchmark::State& state) {
    const LargeFile& file = LargeLightFieldFile();
    for (auto _ : state) {
        const CLightField lightField(file.path);
        if (lightField.sampleCount != file.sampleCount) {
            state.SkipWithError("the large light field did not load");
            break;
        }
        benchmark::DoNotOptimize(lightField.samples.get());
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

BENCHMARK(LoadLightField)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
