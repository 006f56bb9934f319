/*
 * Builds the list of settings for each frame of an animation request. The frame count is settled
 * first: the given one; for keyframes with none given, enough to reach the last key at the frame
 * rate; otherwise the default. An orbit is then checked to keep its whole circle on the 0 to 100
 * camera plane. Finally each frame i takes the phase i / frames, or for keyframes the time i /
 * fps, to set the values of its kind over a copy of base.
 */
#include "AnimationPlan.h"

#include <cmath>

#include "lightfield/NumberText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// 0 -> 1 -> 0 over phase 0..1, linearly.
double Triangle(double phase) { return 1 - std::fabs(1 - 2 * phase); }

}  // namespace

AnimationKind AnimationKindOf(const std::string& text) {
    if (text == "focus") return AnimationKind::Focus;
    if (text == "aperture") return AnimationKind::Aperture;
    if (text == "orbit") return AnimationKind::Orbit;
    // Any other text, the empty string included, is taken as a keyframe file.
    return AnimationKind::Keyframes;
}

std::vector<AnimatedValues> PlanAnimation(const AnimationRequest& request, const std::vector<Keyframe>& keys,
                                          const AnimatedValues& base, std::string& error) {
    std::int32_t frames = request.frames;
    if (request.kind == AnimationKind::Keyframes && frames == 0) {
        // Through the last key, at the frame rate.
        const double last = keys.empty() ? 0 : keys.back().time;
        // Frames run from time 0 to the last key inclusive: keys ending at 2 s at 24 fps give
        // floor(48 + 1e-9) + 1 = 49 frames, the last at exactly 2 s. The 1e-9 keeps a product that
        // falls just below a whole number from losing its frame.
        const double count = std::floor(last * request.fps + 1e-9) + 1;
        if (count > kMaxAnimationFrames) {
            error = "the keys last " + DoubleText(last) + " s, " + DoubleText(count) + " frames at " +
                    std::to_string(request.fps) + " fps: at most " + std::to_string(kMaxAnimationFrames) +
                    " frames (fewer --fps, or --frames)";
            return {};
        }
        frames = std::int32_t(count);
    }
    // Focus, aperture and orbit with no --frames get the default of 48.
    if (frames == 0) frames = kDefaultAnimationFrames;

    const auto tx = std::size_t(AnimatedSetting::TranslateX), ty = std::size_t(AnimatedSetting::TranslateY);
    if (request.kind == AnimationKind::Orbit) {
        const double r = request.orbitRadius;
        // The whole circle must fit: about 50 with radius 20 it spans 30 to 70 and passes, while
        // about 90 it would reach 110 and is refused.
        if (base[tx] - r < 0 || base[tx] + r > 100 || base[ty] - r < 0 || base[ty] + r > 100) {
            error = "an orbit of radius " + DoubleText(r) + " about Translate " + DoubleText(base[tx]) + ", " +
                    DoubleText(base[ty]) + " leaves the camera plane (0 to 100): a smaller --orbit-radius";
            return {};
        }
    }

    std::vector<AnimatedValues> plan;
    plan.reserve(std::size_t(frames));
    for (std::int32_t i = 0; i < frames; ++i) {
        // Since i stops at frames - 1, the phase never reaches 1 and the last frame is one step
        // short of the first.
        const double phase = double(i) / double(frames);  // one loop: the last frame leads back to the first
        AnimatedValues v = base;
        switch (request.kind) {
        case AnimationKind::Focus:
            v[std::size_t(AnimatedSetting::Focus)] =
                request.nearFocus + (request.farFocus - request.nearFocus) * Triangle(phase);
            break;
        // Phase 0 gives a Depth of Field of 1 and phase 0.5 gives 10.
        case AnimationKind::Aperture: v[std::size_t(AnimatedSetting::DofSize)] = 1 + 9 * Triangle(phase); break;
        case AnimationKind::Orbit:
            // At phase 0 the camera sits radius units to the right of base, then turns through
            // positive sine.
            v[tx] = base[tx] + request.orbitRadius * std::cos(2 * kPi * phase);
            v[ty] = base[ty] + request.orbitRadius * std::sin(2 * kPi * phase);
            break;
        // Keyframes use time, not phase: at 24 fps, frame 48 shows the values at 2 s.
        case AnimationKind::Keyframes: v = ValuesAt(keys, double(i) / double(request.fps), base); break;
        }
        plan.push_back(v);
    }
    return plan;
}
