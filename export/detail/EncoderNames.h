/*
 * Maps each AnimationFormat to the FFmpeg encoder and container names used to open it; a value
 * outside the three cases yields an empty string.
 */
#pragma once

#include "export/AnimationFormat.h"

// The FFmpeg encoder and container of each format.
inline const char* EncoderName(AnimationFormat format) {
    switch (format) {
    case AnimationFormat::Mp4: return "libx264";
    case AnimationFormat::WebM: return "libvpx-vp9";
    case AnimationFormat::Gif: return "gif";
    }
    return "";
}

inline const char* ContainerName(AnimationFormat format) {
    switch (format) {
    case AnimationFormat::Mp4: return "mp4";
    case AnimationFormat::WebM: return "webm";
    case AnimationFormat::Gif: return "gif";
    }
    return "";
}
