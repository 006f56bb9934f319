/*
 * Reads an animation's keyframes and evaluates them at a time. ParseKeyframes strips each line's
 * '#' comment, skips blank lines and hands every other line to ParseLine together with the key
 * before it, so times must strictly rise; the first bad line stops the read. ValuesAt then treats
 * each setting on its own: among the keys that name it, it takes the last at or before the time
 * and the first at or after it, and interpolates between them or holds the nearer one, starting
 * from base.
 */
#include "Keyframes.h"

#include <cmath>
#include <sstream>

#include "lightfield/NumberText.h"

namespace {

// A setting's option name with its inclusive range; a value outside min..max is refused.
struct SettingName {
    const char* name;
    double min;
    double max;
};

// Named as the command line's options, with their ranges.
const SettingName kSettings[kAnimatedSettings] = {
    {"focus", 0, 10},
    {"dof-size", 1, 10},
    {"translate-x", 0, 100},
    {"translate-y", 0, 100},
};

// The isfinite test refuses any infinite or NaN value that gets past ReadNumber.
bool ReadFinite(const std::string& text, double& value) {
    return ReadNumber(text, value) == NumberRead::Ok && std::isfinite(value);
}

// Reads one line's key; the why of a malformed one.
std::string ParseLine(const std::string& line, const Keyframe* previous, Keyframe& key) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // The first word is the time in seconds; a negative time such as "-1" is refused.
    if (!ReadFinite(word, key.time) || key.time < 0) return "the time '" + word + "' is not a number of seconds";
    // Equal times are refused as well as falling ones, so no two keys share a time.
    if (previous && key.time <= previous->time)
        return "the time " + DoubleText(key.time) + " does not come after the key before it, at " +
               DoubleText(previous->time);
    bool any = false;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) return "'" + word + "' is not SETTING=VALUE";
        const std::string name = word.substr(0, equals);
        int index = -1;
        for (int i = 0; i < kAnimatedSettings; ++i)
            if (name == kSettings[i].name) index = i;
        if (index < 0) return "unknown setting '" + name + "' (focus, dof-size, translate-x or translate-y)";
        const SettingName& setting = kSettings[index];
        double value = 0;
        if (!ReadFinite(word.substr(equals + 1), value) || value < setting.min || value > setting.max)
            return std::string(setting.name) + " must be a number from " + DoubleText(setting.min) + " to " +
                   DoubleText(setting.max) + ", not '" + word.substr(equals + 1) + "'";
        // An optional that already holds a value means a repeat: "0 focus=2 focus=3" is refused
        // here.
        if (key.values[std::size_t(index)]) return std::string(setting.name) + " is set twice";
        key.values[std::size_t(index)] = value;
        any = true;
    }
    // A line with only a time, such as "2", is refused.
    if (!any) return "the key at " + DoubleText(key.time) + " sets nothing";
    return {};
}

}  // namespace

bool ParseKeyframes(const std::string& text, const std::string& file, std::vector<Keyframe>& keys, std::string& error) {
    keys.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Everything from the first '#' is dropped; with no '#', find gives npos and the whole
        // line stays.
        line = line.substr(0, line.find('#'));
        // Skipped lines still advance number, so an error names the file's own line.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Keyframe key;
        const std::string why = ParseLine(line, keys.empty() ? nullptr : &keys.back(), key);
        if (!why.empty()) {
            error = file + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        keys.push_back(key);
    }
    if (keys.empty()) {
        error = file + ": holds no keyframes (a line such as '0 focus=2 dof-size=3')";
        return false;
    }
    return true;
}

AnimatedValues ValuesAt(const std::vector<Keyframe>& keys, double time, const AnimatedValues& base) {
    AnimatedValues values = base;
    for (std::size_t s = 0; s < values.size(); ++s) {
        // The keys of this setting on either side of time.
        const Keyframe* before = nullptr;
        const Keyframe* after = nullptr;
        for (const Keyframe& key : keys) {
            // Keys that leave setting s unset do not bound it.
            if (!key.values[s]) continue;
            // Keys rise in time, so before ends as the last key at or before time and after as the
            // first at or after it.
            if (key.time <= time) before = &key;
            if (key.time >= time && !after) after = &key;
        }
        // With focus=2 at 0 and focus=8 at 1.5, time 0.75 gives f = 0.5 and focus 5. At exactly a
        // key's time before and after are the same key, so the test fails and the branch below
        // takes its value.
        if (before && after && after->time > before->time) {
            const double f = (time - before->time) / (after->time - before->time);
            values[s] = *before->values[s] + f * (*after->values[s] - *before->values[s]);
        } else if (before || after) {
            // Before the setting's first key only after is set, past its last only before; a
            // setting no key names keeps base.
            values[s] = *(before ? before : after)->values[s];
        }
    }
    return values;
}
