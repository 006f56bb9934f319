#pragma once

#include <optional>
#include <string>

#include "AnimationPlan.h"
#include "ToolArguments.h"

// mirelo-render's animation options: --animate KIND|KEYFILE, --frames N,
// --fps N, --orbit-radius R.
struct AnimationArguments {
    std::optional<AnimationRequest> request;  // set by --animate
    bool framesGiven = false;
    bool fpsGiven = false;
    AnimationRequest values;  // what --frames, --fps and --orbit-radius said
};

// Takes option name (just read from args) when it is one of the four;
// false for any other option. Throws UsageError on a bad value.
bool ReadAnimationOption(const std::string& name, ArgumentReader& args, AnimationArguments& animation);

// The complete request once every option is read; a UsageError for options
// that mean nothing without --animate, or an output no animation fits.
void CheckAnimationArguments(AnimationArguments& animation, const std::string& output, int width, int height);
