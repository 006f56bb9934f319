/*
 * Turns a plan of animated values into control positions for each frame, renders them, and sends
 * them either to a video encoder on a thread of its own or to a set of image files that are
 * committed together. PlanFrames reads the keyframe file when one is asked for, seeds the four
 * animated settings from the base positions and has PlanAnimation build the plan. ExportAnimation
 * then expands the plan into frames and picks the target from the output's name. Every failure is
 * printed on stderr with the tool's prefix and returned as an exit status.
 */
#include "AnimationExport.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "AnimationOutput.h"
#include "AnimationPlan.h"
#include "FrameFiles.h"
#include "SameFile.h"
#include "export/AnimationWriter.h"
#include "export/EncoderThread.h"
#include "lightfield/OpenRegularFile.h"
#include "lightfield/SafeFileWriter.h"

namespace {

// Frames rendered ahead of the encoder at most: enough to ride out the
// encoder's slow frames (a key frame), few enough to keep memory small.
constexpr std::size_t kQueuedFrames = 4;

int Fail(const std::string& why) {
    std::fprintf(stderr, "mirelo-render: %s\n", why.c_str());
    return 1;
}

// Each frame is base with only its four animated settings replaced.
std::vector<ControlPositions> FramesOf(const ControlPositions& base, const std::vector<AnimatedValues>& plan) {
    std::vector<ControlPositions> frames;
    frames.reserve(plan.size());
    for (const AnimatedValues& values : plan) frames.push_back(FramePositions(base, values));
    return frames;
}

int ExportVideo(const CLightField& lightField, const std::vector<ControlPositions>& frames,
                const FrameRendering& rendering, std::int32_t fps, const std::string& output) {
    AnimationFile animation;
    animation.path = output;
    animation.format = *AnimationFormatOf(output);
    animation.width = rendering.width;
    animation.height = rendering.height;
    animation.fps = fps;
    animation.threads = rendering.threads;
    std::string error;
    std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter(animation, error);
    EncoderThread encoder;
    // A null writer leaves OpenAnimationWriter's reason in error, and a failed Start leaves its
    // own.
    if (!writer || !encoder.Start(std::move(writer), kQueuedFrames, error)) return Fail(error);
    bool encoderFailed = false;
    const FrameSink sink = [&](std::size_t, const RgbImage& frame, std::string&) {
        // A refused push is recorded so that the render's error, which does not name the encoder's
        // problem, is passed over in favour of Finish's.
        encoderFailed = !encoder.Push(frame.pixels);
        return !encoderFailed;  // Finish says why
    };
    // A render that stopped for its own reason is reported here; one stopped by the encoder falls
    // through to Finish, which says why.
    if (!RenderFrames(lightField, frames, rendering, sink, error) && !encoderFailed) return Fail(error);
    if (!encoder.Finish(error)) return Fail(error);
    return 0;
}

int ExportImageFrames(const CLightField& lightField, const std::string& input,
                      const std::vector<ControlPositions>& frames, const FrameRendering& rendering,
                      const std::string& pattern) {
    const FrameNaming naming = ReadFrameNaming(pattern, frames.size(), "frame");
    // Every frame name is checked against the input before any rendering, so no frame can
    // overwrite the light field being read.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (IsSameFile(input, naming.FramePath(i)))
            return Fail(naming.FramePath(i) + " is the light field being rendered; choose another output");
    std::string error;
    FrameFileSet files;
    // A failure reported by AddImage stops the render, and the files are only committed after all
    // frames succeed.
    const FrameSink sink = [&](std::size_t index, const RgbImage& frame, std::string& why) {
        return files.AddImage(naming.FramePath(index), frame, naming.format, why);
    };
    if (!RenderFrames(lightField, frames, rendering, sink, error) || !files.Commit(error)) return Fail(error);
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
    // The buffer holds one byte more than the limit, so a file of exactly a megabyte fits while a
    // longer one shows as size above kLongest.
    std::string text(kLongest + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file));
    // The error flag is read before fclose, after which the stream can no longer be asked.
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
    // The other kinds go on with no keys.
    if (request.kind == AnimationKind::Keyframes && !ReadKeyframeFile(request.keyframeFile, keys, error))
        return Fail(error);
    AnimatedValues values;
    // The base positions are the values every kind starts from and the keys fall back on.
    values[std::size_t(AnimatedSetting::Focus)] = base.focalDistance;
    values[std::size_t(AnimatedSetting::DofSize)] = base.depthOfField;
    values[std::size_t(AnimatedSetting::TranslateX)] = base.translateX;
    values[std::size_t(AnimatedSetting::TranslateY)] = base.translateY;
    plan = PlanAnimation(request, keys, values, error);
    // An empty optional means success, with plan filled.
    if (!plan.empty()) return std::nullopt;
    std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
    // Too many frames from the keys is the file's; an orbit off the plane the options'.
    return request.kind == AnimationKind::Keyframes ? 1 : 2;
}

ControlPositions FramePositions(const ControlPositions& base, const AnimatedValues& values) {
    ControlPositions p = base;
    p.focalDistance = values[std::size_t(AnimatedSetting::Focus)];
    p.depthOfField = values[std::size_t(AnimatedSetting::DofSize)];
    p.translateX = values[std::size_t(AnimatedSetting::TranslateX)];
    p.translateY = values[std::size_t(AnimatedSetting::TranslateY)];
    return p;
}

int ExportAnimation(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                    const std::vector<AnimatedValues>& plan, const FrameRendering& rendering, std::int32_t fps,
                    const std::string& output) {
    std::string error;
    try {
        const std::vector<ControlPositions> frames = FramesOf(base, plan);
        // The target is asked for again from the name; only the image-frames case is told apart
        // here.
        if (AnimationTargetOf(output, rendering.width, rendering.height, error) == AnimationTarget::ImageFrames)
            return ExportImageFrames(lightField, input, frames, rendering, output);
        return ExportVideo(lightField, frames, rendering, fps, output);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory to write " + output);
    }
}
