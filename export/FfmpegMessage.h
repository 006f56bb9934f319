#pragma once

#include <string>

// FFmpeg's own words for one of its error codes (av_strerror).
std::string FfmpegMessage(int code);
