#pragma once

#include <optional>
#include <string>

// The animation files the export library writes, each through FFmpeg's
// libraries: MP4 holds H.264 (libx264), WebM holds VP9 (libvpx-vp9), and a
// GIF has one palette for the whole animation, with dithering.
enum class AnimationFormat { Mp4, WebM, Gif };

// The format that a file name's extension asks for (.mp4, .webm, .gif, in
// any case), or nothing.
std::optional<AnimationFormat> AnimationFormatOf(const std::string& path);

// What the format is called in messages: "MP4 (H.264)", "WebM (VP9)", "GIF".
const char* AnimationFormatName(AnimationFormat format);

// Why the FFmpeg libraries at hand cannot write format at width x height
// (no such encoder, or a size the codec does not take); empty when they can.
std::string AnimationFormatProblem(AnimationFormat format, int width, int height);
