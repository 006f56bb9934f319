#pragma once

#include <memory>
#include <string>

#include "export/AnimationWriter.h"

// The writers behind OpenAnimationWriter, one per kind of stream; each
// expects an animation that AnimationFormatProblem accepts.
std::unique_ptr<AnimationWriter> OpenVideoStreamWriter(const AnimationFile& animation, std::string& error);
std::unique_ptr<AnimationWriter> OpenGifWriter(const AnimationFile& animation, std::string& error);
