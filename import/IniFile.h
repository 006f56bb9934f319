#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <string>

// The keys of an INI file by section: values["extrinsics"]["num_cams_x"].
// Keys outside any section go under "". Lines starting with '#' or ';' are
// comments.
using IniValues = std::map<std::string, std::map<std::string, std::string>>;

// The most an INI file may hold. The parameter files read here are a few
// hundred bytes; a larger one is refused before its keys take memory.
constexpr std::size_t kMaxIniFileBytes = 1 << 20;

// Reads path. False with a message naming the file (and the line) when a
// line is neither a section, a key = value pair, a comment nor blank, when
// the file holds more than kMaxIniFileBytes, or when there is not enough
// memory for its keys.
bool ReadIniFile(const std::string& path, IniValues& values, std::string& error);

// Reads the lines of in as ReadIniFile reads the file's; path names the
// text in messages.
bool ReadIni(std::istream& in, const std::string& path, IniValues& values, std::string& error);
