#pragma once

#include <string>

// True when both paths name one existing file (the same device and inode),
// through links or not: a tool must never write its output over its input.
bool IsSameFile(const std::string& a, const std::string& b);

// True when folder is the folder that holds file, as the path names it or
// through the links it follows: a folder written into must not hold the
// input.
bool FolderHoldsFile(const std::string& folder, const std::string& file);
