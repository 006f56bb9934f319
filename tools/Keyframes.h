#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// An animation's keyframes, read from a text file: one key a line, its time
// in seconds and the settings that change there, interpolated linearly from
// key to key.
//
//     # time  settings (any of the four, in any order)
//     0       focus=2 dof-size=3 translate-x=40
//     1.5     focus=8
//     3       translate-x=60 translate-y=45.5
//
// Times rise from line to line. A setting keeps the value of its last key
// after it, and before its first key the value of that key; a setting that no
// key names stays as the command line has it. '#' starts a comment, to the
// end of its line; blank lines are left out. Numbers are read in the "C"
// locale's form whatever the locale.

enum class AnimatedSetting { Focus, DofSize, TranslateX, TranslateY };
constexpr int kAnimatedSettings = 4;

// The animated settings' values, in the order of AnimatedSetting: Focal
// Distance 0..10, Depth of Field 1..10, Translate X and Y 0..100.
using AnimatedValues = std::array<double, kAnimatedSettings>;

struct Keyframe {
    double time = 0;                                              // seconds from the start
    std::array<std::optional<double>, kAnimatedSettings> values;  // the settings this key sets
};

// Reads the keys of text, from the file named file; false with "FILE:LINE:
// why" in error when a line is malformed or the file holds no key.
bool ParseKeyframes(const std::string& text, const std::string& file, std::vector<Keyframe>& keys, std::string& error);

// The settings at time, the keys interpolated over base.
AnimatedValues ValuesAt(const std::vector<Keyframe>& keys, double time, const AnimatedValues& base);
