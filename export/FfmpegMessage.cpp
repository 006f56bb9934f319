/*
 * Turns an FFmpeg error code into readable text, or falls back to the bare number.
 */
#include "export/FfmpegMessage.h"

extern "C" {
#include <libavutil/error.h>
}

std::string FfmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) return "FFmpeg error " + std::to_string(code);
    return text;
}
