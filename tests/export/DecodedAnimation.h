#pragma once

#include <string>
#include <vector>

#include "lightfield/Rgb8.h"

// An animation file read back with FFmpeg's own decoders: every frame of
// its one video stream, converted to RGB, for the tests to compare with the
// frames that went in.
struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels;  // row 0 the top row
};

struct DecodedAnimation {
    std::string error;      // empty when the file was read to its end
    std::string codec;      // the decoder's name: "h264", "vp9", "gif"
    std::string container;  // the demuxer's names: "mov,mp4,...", "matroska,webm", "gif"
    std::vector<DecodedFrame> frames;
};

DecodedAnimation DecodeAnimation(const std::string& path);

// pixels after the trip that a video frame makes besides its codec: into
// 4:2:0 YUV (BT.601, limited range) as the export converts it, and back as
// DecodeAnimation does. What a codec loses beyond this is its own.
std::vector<Rgb8> ThroughYuv420(const std::vector<Rgb8>& pixels, int width, int height);

// The mean absolute difference per channel of two frames of one size, and
// their peak signal-to-noise ratio in dB (infinite when they are equal).
double MeanAbsoluteDifference(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b);
double PeakSignalToNoise(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b);
