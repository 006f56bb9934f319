// An animation's export against rendering its frames alone, side by side:
//   AnimationFramesOnly: the 48 converged 320 x 320 frames of a focus sweep
//     of the default sample, rendered and dropped;
//   AnimationExport/mp4|webm|gif: the same frames rendered and written by
//     mirelo-render's export, the encoder on its thread beside the renderer;
//   AnimationEncodeOnly/mp4|webm|gif: the same frames, rendered beforehand,
//     only encoded: the encoder's own time, which the export has to hide.
// bench/export_ratios.py runs them in one run and prints each export's time
// over the frames' (the target is at most 1.3).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "AnimationExport.h"
#include "AnimationPlan.h"
#include "BenchFiles.h"
#include "export/AnimationFormat.h"
#include "export/AnimationWriter.h"
#include "export/EncoderThread.h"

namespace {

constexpr std::int32_t kSize = 320;  // mirelo-render's default view

std::vector<AnimatedValues> FocusSweep() {
    AnimationRequest request;
    request.kind = AnimationKind::Focus;
    std::string error;
    return PlanAnimation(request, {}, AnimatedValues{5, 1, 50, 50}, error);
}

void AnimationFramesOnly(benchmark::State& state) {
    const CLightField& lightField = DefaultSample();
    const std::vector<AnimatedValues> plan = FocusSweep();
    for (auto _ : state)
        for (const AnimatedValues& values : plan) {
            const RgbImage frame = RenderConvergedStill(lightField, FramePositions({}, values), kSize, kSize);
            if (frame.pixels.empty()) state.SkipWithError("out of memory");
            benchmark::DoNotOptimize(frame.pixels.data());
        }
    state.counters["frames"] = double(plan.size());
}
BENCHMARK(AnimationFramesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void AnimationExport(benchmark::State& state, const char* extension) {
    const CLightField& lightField = DefaultSample();
    const std::vector<AnimatedValues> plan = FocusSweep();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirelo-bench-" + std::to_string(getpid()) + "." + extension))
            .string();
    FrameRendering rendering;
    rendering.width = rendering.height = kSize;
    for (auto _ : state)
        if (ExportAnimation(lightField, "sample.lf", {}, plan, rendering, 24, path) != 0)
            state.SkipWithError("the export failed");
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(AnimationExport, mp4, "mp4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AnimationExport, webm, "webm")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AnimationExport, gif, "gif")->Unit(benchmark::kMillisecond)->UseRealTime();

void AnimationEncodeOnly(benchmark::State& state, AnimationFormat format, const char* extension) {
    const CLightField& lightField = DefaultSample();
    std::vector<RgbImage> frames;
    for (const AnimatedValues& values : FocusSweep())
        frames.push_back(RenderConvergedStill(lightField, FramePositions({}, values), kSize, kSize));
    AnimationFile animation;
    animation.path =
        (std::filesystem::temp_directory_path() / ("mirelo-bench-" + std::to_string(getpid()) + "." + extension))
            .string();
    animation.format = format;
    animation.width = animation.height = kSize;
    animation.fps = 24;
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter(animation, error);
        EncoderThread encoder;
        if (!writer || !encoder.Start(std::move(writer), 4, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const RgbImage& frame : frames)
            if (!encoder.Push(frame.pixels)) break;
        if (!encoder.Finish(error)) state.SkipWithError(error.c_str());
    }
    state.counters["bytes"] = double(std::filesystem::file_size(animation.path));
    std::filesystem::remove(animation.path);
}
BENCHMARK_CAPTURE(AnimationEncodeOnly, mp4, AnimationFormat::Mp4, "mp4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AnimationEncodeOnly, webm, AnimationFormat::WebM, "webm")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(AnimationEncodeOnly, gif, AnimationFormat::Gif, "gif")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
