#pragma once

#include <string>

#include "RgbImage.h"

// PNG reading and writing, through Qt's image library. On failure they
// return false with a reason in error.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);
// The bytes of image as a PNG file, for a caller that writes them itself;
// path only names the file in error.
bool EncodePng(const std::string& path, const RgbImage& image, std::string& bytes, std::string& error);
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);
