#pragma once

#include <string>

#include "render/view/ShownView.h"

// Writes the view's frame as a PNG at path, with the texts SavedViewTexts
// gives (the light field named by its absolute path), through the safe
// writer: path holds the whole image or what it held before. Never over the
// light field itself. False with the reason in error.
bool SaveViewAsPng(const ShownView& view, const std::string& lightFieldPath, const std::string& path,
                   std::string& error);

// Puts the view's frame on the clipboard; false when it cannot.
bool CopyViewToClipboard(const ShownView& view);

// The light field's path made absolute, as the saved texts name it; as it
// is when it cannot be.
std::string AbsoluteLightFieldPath(const std::string& lightFieldPath);
