#pragma once

#include <cstdint>
#include <string>

#include "RgbImage.h"

// Image files for the importer's tests that the views of PackScene.h do not
// give: huge ones that cost little, and JPEG ones.

// Writes a grey 8-bit PNG of width x height black pixels whose image data
// holds only its first rows (all of them when rows is height), through zlib
// a row at a time: 5000 x 5000 pixels are a file of 25 KB, and a
// header can declare any size for a few bytes.
void WriteBlackPng(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t rows);

// Writes image as a JPEG; fails the test when it cannot.
void WriteTestJpeg(const std::string& path, const RgbImage& image);
