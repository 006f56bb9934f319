#pragma once

#include <string>

#include "RgbImage.h"

// Writes image as a binary PPM (P6, maximum value 255). On failure returns
// false with a reason in error.
bool WritePpm(const std::string& path, const RgbImage& image, std::string& error);
