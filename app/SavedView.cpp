/*
 * Turns a view shown on screen into what is saved with it: its pixels as rows top first, and a
 * list of named texts recording the slider positions, the passes or convergence, and a
 * mirelo-render command line for the same view. ShellQuoted guards each path put into that
 * command, and SavedViewTexts takes its command from RenderCommandLine, so both give the same
 * settings.
 */
#include "app/SavedView.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "res/ViewControls.h"

namespace {

// Any state but checked, the indeterminate one included, reads as off.
const char* OnOff(std::int32_t checkState) { return checkState == BST_CHECKED ? "on" : "off"; }

}  // namespace

std::vector<unsigned char> TopRowFirst(const ShownView& view) {
    // An empty result when the width is not positive or the pixel count differs from width times
    // height.
    if (view.width <= 0 || view.pixels.size() != std::size_t(view.width) * std::size_t(view.height)) return {};
    const std::size_t row = std::size_t(3) * std::size_t(view.width);
    std::vector<unsigned char> bytes(row * std::size_t(view.height));
    // The pixels hold the bottom row first, three bytes a pixel, so output row y copies source row
    // height-1-y; with height 4, row 0 comes from row 3.
    for (std::int32_t y = 0; y < view.height; ++y)
        std::memcpy(&bytes[std::size_t(y) * row], &view.pixels[std::size_t(view.height - 1 - y) * view.width], row);
    return bytes;
}

std::string ShellQuoted(const std::string& word) {
    // A word of letters, digits and those punctuation marks goes unquoted; an empty word is
    // quoted, giving ''.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr("/._-+=:,@%", c) != nullptr;
    });
    if (plain) return word;
    std::string quoted = "'";
    // Inside single quotes only the quote itself is special, so it is closed, escaped and
    // reopened: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RenderCommandLine(const ShownView& view, const std::string& lightFieldPath, const std::string& outputPath) {
    const SliderPositions& p = view.positions;
    // A path that starts with '-' would read as an option: "--" ends them.
    std::string command = "mirelo-render -o " + ShellQuoted(outputPath);
    command += " --size " + std::to_string(view.width) + "x" + std::to_string(view.height);
    command += " --dof-size " + std::to_string(p.depthOfField);
    command += " --focus " + std::to_string(p.focalDistance);
    command += " --translate-x " + std::to_string(p.translateX);
    command += " --translate-y " + std::to_string(p.translateY);
    command += std::string(" --interpolation ") + OnOff(p.interpolation);
    command += std::string(" --depth-of-field ") + OnOff(p.depthOfFieldOn);
    // A converged view needs no pass count or seed; otherwise both are given.
    if (view.converged)
        command += " --converged";
    else
        command += " --passes " + std::to_string(view.passes) + " --seed " + std::to_string(view.seed);
    return command + " -- " + ShellQuoted(lightFieldPath);
}

std::vector<std::pair<std::string, std::string>> SavedViewTexts(const ShownView& view,
                                                                const std::string& lightFieldPath,
                                                                const std::string& outputPath) {
    const SliderPositions& p = view.positions;
    std::vector<std::pair<std::string, std::string>> texts = {
        {"Light Field", lightFieldPath},
        {"Depth of Field", std::to_string(p.depthOfField)},
        {"Focal Distance", std::to_string(p.focalDistance)},
        {"Translate X", std::to_string(p.translateX)},
        {"Translate Y", std::to_string(p.translateY)},
        {"Enable Interpolation", OnOff(p.interpolation)},
        {"Enable Depth of Field", OnOff(p.depthOfFieldOn)},
    };
    if (view.converged) {
        texts.emplace_back("Passes", "converged");
    } else {
        texts.emplace_back("Passes", std::to_string(view.passes));
        texts.emplace_back("Seed", std::to_string(view.seed));
    }
    texts.emplace_back("Command", RenderCommandLine(view, lightFieldPath, outputPath));
    texts.emplace_back("Software", "Mirelo");
    return texts;
}
