#pragma once

#include <string>

// True when both paths name one existing file (the same device and inode),
// through links or not: a tool must never write its output over its input.
bool IsSameFile(const std::string& a, const std::string& b);
