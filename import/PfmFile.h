#pragma once

#include <string>
#include <vector>

// Reads the samples of a PFM image ("Pf" grey or "PF" colour, whose first
// channel is taken), as the HCI benchmark gives its ground-truth disparity.
// Strict: the header's three fields, the sizes within 16 M pixels, and the
// file's size what they say. False with a message naming the file.
bool ReadPfmSamples(const std::string& path, std::vector<float>& samples, std::string& error);
