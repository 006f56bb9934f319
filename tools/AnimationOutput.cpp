/*
 * Decides from the output's name whether an animation goes to numbered image files or to one video
 * file, checking either the frame pattern or whether the video format takes the size.
 */
#include "AnimationOutput.h"

#include "FrameFiles.h"
#include "export/AnimationFormat.h"

std::optional<AnimationTarget> AnimationTargetOf(const std::string& output, int width, int height, std::string& error) {
    // Image extensions are tried first, and the pattern is checked with a frame count of one.
    if (ImageFormatOf(output)) {
        ReadFrameNaming(output, 1, "frame");  // a pattern with one frame number, or a UsageError
        return AnimationTarget::ImageFrames;
    }
    const std::optional<AnimationFormat> format = AnimationFormatOf(output);
    if (!format) {
        error = "an animation is written as .mp4, .webm, .gif or numbered .png files, not '" + output + "'";
        return std::nullopt;
    }
    // A non-empty problem means the format refuses this width and height.
    if (const std::string problem = AnimationFormatProblem(*format, width, height); !problem.empty()) {
        error = "cannot write '" + output + "': " + problem;
        return std::nullopt;
    }
    return AnimationTarget::Video;
}
