#pragma once

#include <string>

#include "SampleScene.h"

// Writes the sample light field for grid to path: the header, then every
// camera image in file order. The images are computed on all processor cores.
// On failure, returns false with a reason in error and removes the partial file.
bool WriteSampleLightField(const std::string& path, const SampleGrid& grid, std::string& error);
