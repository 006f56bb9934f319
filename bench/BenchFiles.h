#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLightField;

// Light fields for the benchmarks, made on first use in a directory of their
// own under the system's temporary directory, which goes at exit.

// The default sample light field (17 x 17 cameras of 256 x 256), loaded.
const CLightField& DefaultSample();

// The sample scene on the same 17 x 17 cameras with size x size images.
const CLightField& SampleOfImageSize(std::int32_t size);

// A light field file of about 1 GB: its path and its size in bytes.
struct LargeFile {
    std::string path;
    std::int64_t bytes;
    std::int32_t sampleCount;
};
const LargeFile& LargeLightFieldFile();

// A camera-array folder of cameras x cameras PNG views (out_RR_CC.png) of
// size x size pixels: the sample scene with a little noise in every pixel,
// so that the PNGs compress about as well as photographs do. Made once into
// $TMPDIR/mirelo-bench-cache/views-<cameras>x<size> (default /tmp), which
// stays for later runs; a folder whose making was cut short is made again.
struct ViewFolder {
    std::string path;
    std::vector<std::string> views;  // row by row from the top-left camera
    std::int64_t sampleBytes;        // of the light field packed from it
};
const ViewFolder& CameraArrayFolder(int cameras, std::int32_t size);
