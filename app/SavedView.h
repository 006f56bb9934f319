#pragma once

// What Save View As and Copy View make of the view: its frame as an image,
// top row first, and the texts a saved PNG carries, among them the
// mirelo-render command line that renders the same image again. No toolkit.

#include <string>
#include <utility>
#include <vector>

#include "render/view/ShownView.h"

// The frame's RGB bytes, top row first (the frame's row 0 is the bottom one).
std::vector<unsigned char> TopRowFirst(const ShownView& view);

// A word for a POSIX shell: in single quotes unless it needs none.
std::string ShellQuoted(const std::string& word);

// The mirelo-render command line that renders the view's frame of the light
// field at lightFieldPath into outputPath.
std::string RenderCommandLine(const ShownView& view, const std::string& lightFieldPath, const std::string& outputPath);

// The text chunks of the view's PNG, as (key, value): the light field, the
// six settings as slider positions, the passes so far and their seed (or
// that the image is the converged one), and the command line.
std::vector<std::pair<std::string, std::string>> SavedViewTexts(const ShownView& view,
                                                                const std::string& lightFieldPath,
                                                                const std::string& outputPath);
