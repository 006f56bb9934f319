#include "AnimationOutput.h"

#include <cctype>
#include <vector>

#include "export/AnimationFormat.h"

namespace {

bool EndsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// The pattern's pieces: the text before and after its one "%d" (with an
// optional 0 flag and width), and that conversion; "%%" is a '%'.
struct Pattern {
    std::string before, after;
    bool zeroPadded = false;
    int width = 0;
    int conversions = 0;
    bool malformed = false;
};

Pattern ReadPattern(const std::string& text) {
    Pattern p;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& into = p.conversions == 0 ? p.before : p.after;
        if (text[i] != '%') {
            into += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            into += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '0') {
            p.zeroPadded = true;
            ++j;
        }
        int width = 0;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && width < 100)
            width = 10 * width + (text[j++] - '0');
        if (j >= text.size() || text[j] != 'd' || width > 9) {
            p.malformed = true;
            return p;
        }
        p.width = width;
        ++p.conversions;
        i = j;
    }
    return p;
}

}  // namespace

std::optional<AnimationTarget> AnimationTargetOf(const std::string& output, int width, int height, std::string& error) {
    if (EndsWithPng(output)) {
        const Pattern p = ReadPattern(output);
        if (p.malformed || p.conversions != 1) {
            error = "a PNG output of an animation names each frame's file by a number: '" + output +
                    "' needs exactly one %d (such as frame_%03d.png; %% for a '%')";
            return std::nullopt;
        }
        return AnimationTarget::PngFrames;
    }
    const std::optional<AnimationFormat> format = AnimationFormatOf(output);
    if (!format) {
        error = "an animation is written as .mp4, .webm, .gif or numbered .png files, not '" + output + "'";
        return std::nullopt;
    }
    if (const std::string problem = AnimationFormatProblem(*format, width, height); !problem.empty()) {
        error = "cannot write '" + output + "': " + problem;
        return std::nullopt;
    }
    return AnimationTarget::Video;
}

std::string PngFrameName(const std::string& pattern, int index) {
    const Pattern p = ReadPattern(pattern);
    std::string number = std::to_string(index);
    if (int(number.size()) < p.width) number.insert(0, std::size_t(p.width) - number.size(), p.zeroPadded ? '0' : ' ');
    return p.before + number + p.after;
}
