#include "AnimationExport.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "AnimationOutput.h"
#include "AnimationPlan.h"
#include "PngFile.h"
#include "SameFile.h"
#include "export/AnimationWriter.h"
#include "export/EncoderThread.h"
#include "lightfield/OpenRegularFile.h"
#include "lightfield/SafeFileWriter.h"

namespace {

// Frames rendered ahead of the encoder at most: enough to ride out the
// encoder's slow frames (a key frame), few enough to keep memory small.
constexpr std::size_t kQueuedFrames = 4;

// "frame i of n" and a bar, on one terminal line.
void ShowFrameProgress(std::size_t frame, std::size_t frames) {
    constexpr int kBar = 30;
    const int filled = int(double(kBar) * double(frame) / double(frames));
    std::fprintf(stderr, "\rmirelo-render: frame %zu of %zu [%.*s%.*s]", frame, frames, filled,
                 "##############################", kBar - filled, "                              ");
    if (frame == frames) std::fputc('\n', stderr);
    std::fflush(stderr);
}

RgbImage RenderFrame(const CLightField& lightField, const ControlPositions& positions, const FrameRendering& r) {
    return r.converged ? RenderConvergedStill(lightField, positions, r.width, r.height, r.threads)
                       : RenderStill(lightField, positions, r.width, r.height, r.passes, r.seed, {}, r.threads);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "mirelo-render: %s\n", why.c_str());
    return 1;
}

// Renders frame index; false, having said why, when memory ran out.
bool RenderPlanned(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                   const std::vector<AnimatedValues>& plan, std::size_t index, const FrameRendering& rendering,
                   RgbImage& image) {
    image = RenderFrame(lightField, FramePositions(base, plan[index]), rendering);
    if (!image.pixels.empty()) return true;
    Fail("not enough memory to render a " + std::to_string(rendering.width) + "x" + std::to_string(rendering.height) +
         " view of " + input);
    return false;
}

int ExportVideo(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                const std::vector<AnimatedValues>& plan, const FrameRendering& rendering, std::int32_t fps,
                const std::string& output, bool showProgress) {
    AnimationSpec spec;
    spec.path = output;
    spec.format = *AnimationFormatOf(output);
    spec.width = rendering.width;
    spec.height = rendering.height;
    spec.fps = fps;
    std::string error;
    std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter(spec, error);
    EncoderThread encoder;
    if (!writer || !encoder.Start(std::move(writer), kQueuedFrames, error)) return Fail(error);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        RgbImage image;
        if (!RenderPlanned(lightField, input, base, plan, i, rendering, image)) return 1;  // the file is abandoned
        if (!encoder.Push(std::move(image.pixels))) break;                                 // Finish says why
        if (showProgress) ShowFrameProgress(i + 1, plan.size());
    }
    if (!encoder.Finish(error)) return Fail(error);
    return 0;
}

int ExportPngFrames(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                    const std::vector<AnimatedValues>& plan, const FrameRendering& rendering,
                    const std::string& pattern, bool showProgress) {
    // Each file completed beside its target, and all put in place at the end.
    std::vector<std::unique_ptr<SafeFileWriter>> files;
    std::string error;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::string name = PngFrameName(pattern, int(i));
        if (IsSameFile(input, name)) return Fail(name + " is the light field being rendered; choose another output");
        RgbImage image;
        if (!RenderPlanned(lightField, input, base, plan, i, rendering, image)) return 1;
        std::string bytes;
        files.push_back(std::make_unique<SafeFileWriter>());
        SafeFileWriter& file = *files.back();
        if (!EncodePng(name, image, bytes, error) || !file.Open(name, error) ||
            !file.Write(bytes.data(), bytes.size(), error) || !file.Finish(error))
            return Fail(error);
        if (showProgress) ShowFrameProgress(i + 1, plan.size());
    }
    for (auto& file : files)
        if (!file->Commit(error)) return Fail(error);
    return 0;
}

}  // namespace

bool ReadKeyframeFile(const std::string& path, std::vector<Keyframe>& keys, std::string& error) {
    constexpr std::size_t kLongest = 1 << 20;
    std::string why;
    std::FILE* file = OpenRegularStream(path, why);
    if (!file) {
        error = "cannot read the keyframe file " + path + ": " + why;
        return false;
    }
    std::string text(kLongest + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the keyframe file " + path;
        return false;
    }
    if (text.size() > kLongest) {
        error = path + ": a keyframe file of over a megabyte is not one";
        return false;
    }
    return ParseKeyframes(text, path, keys, error);
}

std::optional<int> PlanFrames(const AnimationRequest& request, const ControlPositions& base,
                              std::vector<AnimatedValues>& plan) {
    std::vector<Keyframe> keys;
    std::string error;
    if (request.kind == AnimationKind::Keyframes && !ReadKeyframeFile(request.keyframeFile, keys, error))
        return Fail(error);
    AnimatedValues values;
    values[std::size_t(AnimatedSetting::Focus)] = base.focalDistance;
    values[std::size_t(AnimatedSetting::DofSize)] = base.depthOfField;
    values[std::size_t(AnimatedSetting::TranslateX)] = base.translateX;
    values[std::size_t(AnimatedSetting::TranslateY)] = base.translateY;
    plan = PlanAnimation(request, keys, values, error);
    if (!plan.empty()) return std::nullopt;
    std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
    // Too many frames from the keys is the file's; an orbit off the plane the options'.
    return request.kind == AnimationKind::Keyframes ? 1 : 2;
}

ControlPositions FramePositions(const ControlPositions& base, const AnimatedValues& values) {
    ControlPositions p = base;
    p.focalDistance = decltype(p.focalDistance)(std::lround(values[std::size_t(AnimatedSetting::Focus)]));
    p.depthOfField = decltype(p.depthOfField)(std::lround(values[std::size_t(AnimatedSetting::DofSize)]));
    p.translateX = decltype(p.translateX)(std::lround(values[std::size_t(AnimatedSetting::TranslateX)]));
    p.translateY = decltype(p.translateY)(std::lround(values[std::size_t(AnimatedSetting::TranslateY)]));
    return p;
}

int ExportAnimation(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                    const std::vector<AnimatedValues>& plan, const FrameRendering& rendering, std::int32_t fps,
                    const std::string& output, bool showProgress) {
    std::string error;
    try {
        if (AnimationTargetOf(output, rendering.width, rendering.height, error) == AnimationTarget::PngFrames)
            return ExportPngFrames(lightField, input, base, plan, rendering, output, showProgress);
        return ExportVideo(lightField, input, base, plan, rendering, fps, output, showProgress);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to write " + output);
    }
}
