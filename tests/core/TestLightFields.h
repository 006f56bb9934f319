#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CountsHeader.h"
#include "TempDir.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"

using SampleColour = std::function<Rgb8(int s, int t, int u, int v)>;

// The bytes of a light field file: the header, then every sample in file
// order (s fastest, v slowest) as colour gives it.
std::vector<unsigned char> LightFieldBytes(const LightFieldHeader& header, const SampleColour& colour);

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Prints a colour as (r, g, b) in test failure messages.
inline std::ostream& operator<<(std::ostream& os, const Rgb8& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
