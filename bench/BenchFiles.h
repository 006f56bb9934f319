#pragma once

#include <cstdint>
#include <string>

class CLightField;

// Light fields for the benchmarks, made on first use in a directory of their
// own under the system's temporary directory, which goes at exit.

// The default sample light field (17 x 17 cameras of 256 x 256), loaded.
const CLightField& DefaultSample();

// A light field file of about 1 GB: its path and its size in bytes.
struct LargeFile {
    std::string path;
    std::int64_t bytes;
    std::int32_t sampleCount;
};
const LargeFile& LargeLightFieldFile();
