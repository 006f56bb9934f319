#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ExportFrames.h"
#include "FrameFiles.h"
#include "StillRender.h"

class CLightField;
class ArgumentReader;

// A focal stack: frames that differ only in focus, from the nearest plane
// in focus to the farthest (or over a range of Focal Distance positions),
// written as image files with a text file beside them that lists each
// frame's focus position and the disparity it brings into focus.

constexpr std::int32_t kMaxFocalStackFrames = 1000;

struct FocalStackRequest {
    std::int32_t frames = 0;  // 0: no focal stack
    bool rangeGiven = false;
    double from = 0.0;  // Focal Distance positions, 0 to 10
    double to = 10.0;
};

// Reads --focal-stack N (1 to kMaxFocalStackFrames) and --focus-range A:B
// into request: true when name is one of them, a UsageError for a bad value.
bool ReadFocalStackOption(const std::string& name, ArgumentReader& args, FocalStackRequest& request);

// The Focal Distance positions of the frames: from A to B with a range,
// else from the end that focuses the nearest points (the larger disparity)
// to the other, evenly spaced; both ends included.
std::vector<double> FocalStackPositions(const CLightField& lightField, const FocalStackRequest& request);

// The text file's lines: a heading, then per frame its file's name, its
// focus position and its in-focus disparity (pixels of the file's views
// per camera step), numbers as short as reads back the same.
std::string FocalStackListing(const CLightField& lightField, const FrameNaming& naming,
                              const std::vector<double>& positions);

// mirelo-render's --focal-stack: renders the frames of request with the
// other controls at base, writes them and the listing (naming's side file
// .txt) all at once, with messages on stderr; the tool's exit status.
// input is the light field's path, which no output may be.
int WriteFocalStack(const CLightField& lightField, const std::string& input, const FrameNaming& naming,
                    const FocalStackRequest& request, const ControlPositions& base, const FrameRendering& rendering);
