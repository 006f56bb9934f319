#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ExportFrames.h"
#include "Keyframes.h"
#include "StillRender.h"

class CLightField;

// Reads the keyframes of path, at most a megabyte; false with "PATH: why"
// or "PATH:LINE: why" in error.
bool ReadKeyframeFile(const std::string& path, std::vector<Keyframe>& keys, std::string& error);

// The settings of every frame that request asks for, about base; the exit
// status, having said why on stderr, when the keyframe file is unreadable or
// malformed (1) or the request cannot be animated (2).
struct AnimationRequest;
std::optional<int> PlanFrames(const AnimationRequest& request, const ControlPositions& base,
                              std::vector<AnimatedValues>& plan);

// The positions of frame values over base, the controls it does not animate.
ControlPositions FramePositions(const ControlPositions& base, const AnimatedValues& values);

// Renders every frame of plan and writes them to output at fps: a video or
// GIF file (encoded on a thread of its own while the next frames render), or
// an image file per frame, which appear together once all are written. A
// progress bar shows on a terminal. Returns the exit status, 0 or 1, having
// said why on stderr; on failure nothing of the output is left.
int ExportAnimation(const CLightField& lightField, const std::string& input, const ControlPositions& base,
                    const std::vector<AnimatedValues>& plan, const FrameRendering& rendering, std::int32_t fps,
                    const std::string& output);
