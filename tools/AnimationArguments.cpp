/*
 * Reads the animation options one at a time into AnimationArguments, then, once the whole command
 * line has been read, checks them against each other and copies them into the request.
 * ReadAnimationOption is called for each option name, and CheckAnimationArguments runs after the
 * last one. --frames, --fps and --orbit-radius are kept in values apart from the request, so they
 * may come before or after --animate; they join the request only at the check. Any bad value or
 * combination throws UsageError.
 */
#include "AnimationArguments.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "AnimationOutput.h"
#include "lightfield/NumberText.h"

bool ReadAnimationOption(const std::string& name, ArgumentReader& args, AnimationArguments& animation) {
    if (name == "--animate") {
        const std::string kind = args.Value();
        if (kind.empty()) throw UsageError("--animate needs focus, aperture, orbit or a keyframe file");
        AnimationRequest request;
        request.kind = AnimationKindOf(kind);
        // A word that names neither a kind nor a file is a mistaken kind,
        // not a missing file.
        std::error_code ec;
        // AnimationKindOf calls any unknown word a keyframe file, so the path must exist; the
        // error_code overload reports a failed check as false instead of throwing.
        if (request.kind == AnimationKind::Keyframes && !std::filesystem::exists(kind, ec))
            throw UsageError("unknown animation '" + kind + "': focus, aperture, orbit or a keyframe file");
        if (request.kind == AnimationKind::Keyframes) request.keyframeFile = kind;
        animation.request = request;
    } else if (name == "--frames") {
        // The count must lie from 1 to kMaxAnimationFrames; a value outside that range is a
        // UsageError.
        animation.values.frames = std::int32_t(ParseInteger(name, args.Value(), 1, kMaxAnimationFrames));
        animation.framesGiven = true;
    } else if (name == "--fps") {
        animation.values.fps = std::int32_t(ParseInteger(name, args.Value(), 1, 240));
        animation.fpsGiven = true;
    } else if (name == "--orbit-radius") {
        const std::string text = args.Value();
        double radius = 0;
        // The text must read as a whole number and be finite; 0 and below, and anything over 50,
        // are refused, while 50 itself is taken.
        if (ReadNumber(text, radius) != NumberRead::Ok || !std::isfinite(radius) || radius <= 0 || radius > 50)
            throw UsageError("--orbit-radius must be a number above 0 and at most 50, not '" + text + "'");
        animation.values.orbitRadius = radius;
        animation.values.orbitRadiusGiven = true;
    } else {
        return false;
    }
    return true;
}

void CheckAnimationArguments(AnimationArguments& animation, const std::string& output, int width, int height) {
    if (!animation.request) {
        // The options are checked in this order, so the first one given is the one named in the
        // error.
        for (const auto& [given, option] :
             {std::pair{animation.framesGiven, "--frames"}, std::pair{animation.fpsGiven, "--fps"},
              std::pair{animation.values.orbitRadiusGiven, "--orbit-radius"}})
            if (given) throw UsageError(std::string(option) + " belongs to an animation: add --animate");
        return;
    }
    AnimationRequest& request = *animation.request;
    if (animation.values.orbitRadiusGiven && request.kind != AnimationKind::Orbit)
        throw UsageError("--orbit-radius belongs to --animate orbit");
    // Without --frames the count stays 0, which lets PlanAnimation choose the default or the keys'
    // length; fps is always copied, 24 unless --fps said otherwise.
    request.frames = animation.framesGiven ? animation.values.frames : 0;
    request.fps = animation.values.fps;
    request.orbitRadius = animation.values.orbitRadius;
    request.orbitRadiusGiven = animation.values.orbitRadiusGiven;
    std::string error;
    // AnimationTargetOf may itself throw UsageError for a bad frame pattern.
    if (!AnimationTargetOf(output, width, height, error)) throw UsageError(error);
}
