#pragma once

#include <memory>
#include <string>

#include "export/AnimationWriter.h"

// The writers behind OpenAnimationWriter, one per kind of stream; each
// expects a spec that AnimationFormatProblem accepts.
std::unique_ptr<AnimationWriter> OpenVideoStreamWriter(const AnimationSpec& spec, std::string& error);
std::unique_ptr<AnimationWriter> OpenGifWriter(const AnimationSpec& spec, std::string& error);
