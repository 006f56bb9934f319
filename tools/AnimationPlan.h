#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Keyframes.h"

// What mirelo-render --animate asks for, and the settings of each frame.
//
// focus sweeps the Focal Distance near -> far -> near (from the end that
// focuses the nearest points to the other and back), and
// aperture the Depth of Field (1 -> 10 -> 1), each over the frames as one
// loop; orbit moves the camera once around a circle in the camera plane,
// radius orbitRadius in the Translate units, about the command line's
// Translate X and Y. A keyframe file's frame i shows the time i / fps.

enum class AnimationKind { Focus, Aperture, Orbit, Keyframes };

struct AnimationRequest {
    AnimationKind kind = AnimationKind::Focus;
    std::string keyframeFile;  // with AnimationKind::Keyframes
    std::int32_t frames = 0;   // 0: the default, 48, or as long as the keys last
    std::int32_t fps = 24;     // frames per second
    double orbitRadius = 20;   // Translate units
    double nearFocus = 0;      // the Focal Distance that focuses the nearest points
    double farFocus = 10;      // the one that focuses the farthest
    bool orbitRadiusGiven = false;
};

constexpr std::int32_t kMaxAnimationFrames = 100000;
constexpr std::int32_t kDefaultAnimationFrames = 48;

// The kind that --animate names: focus, aperture, orbit; anything else is a
// keyframe file.
AnimationKind AnimationKindOf(const std::string& text);

// The settings of every frame, from base (the command line's). Empty, with
// the why in error, when the keys would make too many frames or the orbit
// leaves the camera plane.
std::vector<AnimatedValues> PlanAnimation(const AnimationRequest& request, const std::vector<Keyframe>& keys,
                                          const AnimatedValues& base, std::string& error);
