#pragma once

#include <string>

#include "RgbImage.h"

// PNG reading and writing, through Qt's image library. On failure they
// return false with a reason in error.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);
