#pragma once

#include <string>

#include "SampleScene.h"

// Writes the sample light field for grid to path: the header, then every
// camera image in file order. The images are computed on all processor cores.
// The file is written safely (see LightFieldWriter): on failure, returns false
// with a reason in error and leaves path as it was.
bool WriteSampleLightField(const std::string& path, const SampleGrid& grid, std::string& error);
