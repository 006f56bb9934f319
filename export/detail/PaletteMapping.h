#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lightfield/Rgb8.h"

extern "C" {
#include <libavutil/frame.h>
}

// paletteuse over every frame of an animation, on all cores at once: each
// thread maps whole frames in a graph of its own, which gives the frames
// that one graph would (the error diffusion stays within a frame, and a
// frame's colours map to the same entries whichever graph looks them up),
// and the mapped frames come back in order to the calling thread, which
// encodes them meanwhile.

struct PaletteMappingJob {
    std::string path;  // the file being written, for messages
    int width = 0;
    int height = 0;
    int fps = 25;
    const AVFrame* palette = nullptr;  // palettegen's, for every frame
    std::int64_t frames = 0;
    int threads = 0;  // that map frames: 0, one per core; 1, the caller alone
    // Reads frame index into pixels (width x height, row 0 the top row); any
    // thread may call it at any time. False with error, naming the file.
    std::function<bool(std::int64_t index, Rgb8* pixels, std::string& error)> read;
};

// Hears each mapped frame (PAL8) in order, on the calling thread; false
// with error to stop.
using MappedFrameSink = std::function<bool(AVFrame* mapped, std::string& error)>;

// Maps every frame of job and hands them to sink in order; with fewer
// threads than asked for when the system will not start more, down to the
// caller alone. False with error at the first failure: "cannot encode
// out.gif: Cannot allocate memory".
bool MapFramesInOrder(const PaletteMappingJob& job, const MappedFrameSink& sink, std::string& error);
