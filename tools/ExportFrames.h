#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "StillRender.h"
#include "lightfield/RgbImage.h"

class CLightField;

// The frame loop of every export (a focal stack, an animation): a sequence
// of control positions rendered, in order, into frames that go one at a
// time to a sink, which encodes or stores them. Each frame is exactly the
// still that mirelo-render gives for its positions: the converged one by
// default, or that of passes progressive passes with the aperture seed.

// How each frame of an export is rendered.
struct FrameRendering {
    std::int32_t width = 320;
    std::int32_t height = 320;
    std::int32_t passes = 0;                      // 0: the converged frame; else that many progressive passes
    std::uint32_t seed = 0;                       // the aperture seed of progressive frames, the same for each
    int threads = 0;                              // threads that share a frame; 0: one per core
    std::string progressLabel = "mirelo-render";  // what the progress bar on a terminal starts with
};

// Hears each frame as soon as it is rendered: its index in the sequence and
// the image, top row first. Returns false, with error set, to stop the export.
using FrameSink = std::function<bool(std::size_t index, const RgbImage& frame, std::string& error)>;

// Renders one frame for each entry of frames, in order, and hands it to
// sink; a progress bar on stderr shows how far it got when stderr is a
// terminal, and nothing is said otherwise. False with error set when a
// frame's memory cannot be had ("not enough memory to render a 640x480
// view") or the sink stopped the export with its own error.
bool RenderFrames(const CLightField& lightField, const std::vector<ControlPositions>& frames,
                  const FrameRendering& rendering, const FrameSink& sink, std::string& error);
