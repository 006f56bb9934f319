#pragma once

#include <optional>
#include <string>

// Where mirelo-render --animate writes: a video or GIF file, or a numbered
// PNG file per frame, named by a printf pattern with one frame number
// ("frame_%03d.png").

enum class AnimationTarget { Video, PngFrames };

// What the output's name asks for; nothing, with the why in error, for a
// name that no format of the animation fits, a PNG name without exactly one
// frame number, or a size that the video format does not take.
std::optional<AnimationTarget> AnimationTargetOf(const std::string& output, int width, int height, std::string& error);

// The PNG file of frame index (from 0) under pattern.
std::string PngFrameName(const std::string& pattern, int index);
