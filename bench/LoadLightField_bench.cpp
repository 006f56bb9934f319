// Loading a light field file of about 1 GB (from the page cache once it has
// been written), in bytes per second: into plain calloc memory, where the
// load is mostly first-touch page faults, and into huge pages.

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "lightfield/LightField.h"
#include "lightfield/SampleMemory.h"
#include "platform/memory/HugePages.h"

namespace {

void LoadLightField(benchmark::State& state) {
    const LargeFile& file = LargeLightFieldFile();
    const SampleMemory before = CurrentSampleMemory();
    UseSampleMemory(state.range(0) == 0 ? PlainSampleMemory()
                                        : SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});
    for (auto _ : state) {
        const CLightField lightField(file.path);
        if (lightField.sampleCount != file.sampleCount) {
            state.SkipWithError("the large light field did not load");
            break;
        }
        benchmark::DoNotOptimize(lightField.samples.get());
    }
    UseSampleMemory(before);
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

BENCHMARK(LoadLightField)->ArgName("huge_pages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
