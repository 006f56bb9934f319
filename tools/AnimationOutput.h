#pragma once

#include <optional>
#include <string>

// Where mirelo-render --animate writes: a video or GIF file (.mp4, .webm,
// .gif), or an image file per frame, named by a pattern with one frame
// number ("frame_%03d.png", FrameFiles.h).

enum class AnimationTarget { Video, ImageFrames };

// What the output's name asks for; nothing, with the why in error, for a
// name that no form of the animation fits, or a size that its video format
// does not take. A UsageError for a bad frame pattern.
std::optional<AnimationTarget> AnimationTargetOf(const std::string& output, int width, int height, std::string& error);
