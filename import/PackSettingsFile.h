#pragma once

#include <array>
#include <string>

// mirelo-pack.json: the six header floats of an unpacked light field, so
// that packing its folder again gives the same file.
//
//     {
//       "refocusDivisor": 1,
//       ...
//     }

constexpr char kPackSettingsName[] = "mirelo-pack.json";

bool WritePackSettings(const std::string& path, const std::array<float, 6>& floats, std::string& error);

// Reads the file; false with a message naming it when a float is missing or
// not a number.
bool ReadPackSettings(const std::string& path, std::array<float, 6>& floats, std::string& error);

// The file's text, as WritePackSettings writes it.
std::string PackSettingsText(const std::array<float, 6>& floats);

// Reads the floats from the file's text, as ReadPackSettings does; path names
// the text in messages.
bool ParsePackSettings(const std::string& json, const std::string& path, std::array<float, 6>& floats,
                       std::string& error);
