// Packing a camera-array folder of 17 x 17 PNG views against decoding those
// PNGs alone, side by side: the argument is the views' width and height
// (256, 512 or 1024; filter by it, as the full size writes about 900 MB).
// The folder says nothing of its disparity, so the pack estimates it.
//
// DecodeViews decodes every view on one thread per core, as the importer
// does by default, and keeps none; ImportFolder turns the folder into samples in memory;
// PackFolder also writes the light field file as its views are made, as
// mirelo-pack does.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "import/ImageDecoding.h"
#include "import/ImportLightField.h"
#include "lightfield/SampleMemory.h"
#include "platform/memory/HugePages.h"

namespace {

constexpr int kCameras = 17;

void DecodeViews(benchmark::State& state) {
    const ViewFolder& folder = CameraArrayFolder(kCameras, std::int32_t(state.range(0)));
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        auto work = [&] {
            DecodedImage image;
            std::string error;
            for (std::size_t i; (i = next++) < folder.views.size();)
                if (!DecodeImage(folder.views[i], image, error)) failed = true;
        };
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i) helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers) helper.join();
        if (failed) {
            state.SkipWithError("a view did not decode");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * folder.sampleBytes);
}

void ImportOrPack(benchmark::State& state, bool write) {
    const ViewFolder& folder = CameraArrayFolder(kCameras, std::int32_t(state.range(0)));
    const std::string output = folder.path + ".lf";
    ImportOptions options;  // one thread per core, as mirelo-pack's default
    // As mirelo-pack does.
    const SampleMemory before = CurrentSampleMemory();
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});
    for (auto _ : state) {
        ImportedLightField imported;
        std::string error;
        const bool ok = write ? PackLightField(folder.path, options, output, imported, error)
                              : ImportLightField(folder.path, options, imported, error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(imported.samples.get());
    }
    UseSampleMemory(before);
    std::remove(output.c_str());
    state.SetBytesProcessed(state.iterations() * folder.sampleBytes);
}

void ImportFolder(benchmark::State& state) { ImportOrPack(state, false); }
void PackFolder(benchmark::State& state) { ImportOrPack(state, true); }

#define MIRELO_PACK_BENCHMARK(name) \
    BENCHMARK(name)->ArgName("size")->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()

MIRELO_PACK_BENCHMARK(DecodeViews);
MIRELO_PACK_BENCHMARK(ImportFolder);
MIRELO_PACK_BENCHMARK(PackFolder);

}  // namespace
