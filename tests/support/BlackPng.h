#pragma once

#include <cstdint>
#include <string>

// Writes a grey 8-bit PNG of width x height black pixels whose image data
// holds only its first rows (all of them when rows is height), through zlib
// a row at a time: 5000 x 5000 pixels are a file of 25 KB, and a header can
// declare any size for a few bytes. False when it cannot be written.
bool WriteBlackPng(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t rows);
