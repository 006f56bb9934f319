#pragma once

// Images leaving the program: as a PNG file's bytes, with text chunks, and
// on the desktop's clipboard. An image here is width x height RGB triples,
// top row first, rows packed one after another. The user-interface thread
// only.

#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

// The bytes of a PNG file of the image, with a text chunk for each (key,
// value) pair, both UTF-8 (keys of 1 to 79 Latin-1 characters). FALSE with
// a reason in error when the image cannot be encoded (no memory for it).
BOOL EncodePng(const BYTE* pixels, int width, int height, const std::vector<std::pair<std::string, std::string>>& texts,
               std::string& png, std::string& error);

// Puts the image on the desktop's clipboard, from which other programs
// paste it while this one runs. FALSE when there is no clipboard or no
// memory for the image.
BOOL SetClipboardImage(const BYTE* pixels, int width, int height);
