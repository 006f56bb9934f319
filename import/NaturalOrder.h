#pragma once

#include <string>

// Whether a comes before b in natural order: runs of digits compare by
// their value, so "v2" comes before "v10"; the rest compares byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);
