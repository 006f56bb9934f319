#pragma once

#include <cstdint>

#include "lightfield/Rgb8.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

// The pieces of the GIF's filter graphs (palettegen, paletteuse).

// A graph that runs its filters on the calling thread alone: the palette
// filters have no slices to share, and a pool of idle threads per graph
// would only cost.
AVFilterGraph* AllocateSerialGraph();

// Adds a filter of kind filter (with its arguments, or null) to graph.
int AddFilter(AVFilterGraph* graph, const char* filter, const char* name, const char* arguments,
              AVFilterContext*& context);

// Adds a source of width x height frames in format at fps frames a second.
int AddFrameSource(AVFilterGraph* graph, const char* name, int width, int height, int format, int fps,
                   AVFilterContext*& context);

// The pixel format the palette filters take in: 32-bit words of alpha, red,
// green and blue (AV_PIX_FMT_RGB32). Frames given in it need no conversion
// filter in the graph.
constexpr int kPaletteInputFormat = AV_PIX_FMT_RGB32;

// Allocates frame's buffer for width x height samples in kPaletteInputFormat.
int AllocatePaletteInput(AVFrame* frame, int width, int height);

// Copies width x height samples, row 0 the top row, into frame (allocated
// by AllocatePaletteInput, and writable), opaque.
void PutPaletteInput(const Rgb8* pixels, AVFrame* frame);
