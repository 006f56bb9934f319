#pragma once

#include <cstdint>

#include "render/core/LookupGrid.h"
#include "render/core/PassBuffers.h"

struct ApertureTable;

// The per-pass constants of an aperture ray, as doubles of the values the
// straightforward code holds (the radius is a float there, the gain a double).
struct ApertureRay {
    double radius = 0.0;
    double gain = 0.0;      // the refocus gain k
    double sDivisor = 0.0;  // sShiftDivisor
    double tDivisor = 0.0;  // tShiftDivisor
    double u = 0.0;         // the camera position
    double v = 0.0;
};

// A pinhole pass's lookups split into a column part and a row part: the
// camera is the same for every pixel, s depends on the column alone and t on
// the row alone. An index of -1 marks a miss; a row's index includes the
// camera's, and is -1 for every row when the camera misses.
struct PinholeTables {
    const std::int32_t* columnIndex = nullptr;  // sLo
    const double* columnWeight = nullptr;       // ws
    const std::int32_t* rowIndex = nullptr;     // sCount x (tLo + tCount x (uLo + uCount x vLo))
    const double* rowWeight = nullptr;          // wt
    double wu = 0.0;
    double wv = 0.0;
    int cameras = 4;  // 1 when wu and wv are exactly 1: only camera (uLo, vLo) counts
};

// Everything the workers of one pass read; the render thread fills it
// before the pass and nobody changes it during the pass.
struct FastPassJob {
    LookupGrid grid;
    PassBuffers buffers;
    const float* columnS = nullptr;  // s of each column
    bool aperture = false;           // depth of field on: rays through the aperture
    // Aperture passes: the generator's state before the pass's first draw
    // (pixel p draws the 2p-th and (2p + 1)-th after it), and their table.
    std::uint32_t drawState = 0;
    const ApertureTable* table = nullptr;
    ApertureRay ray;
    // Pinhole passes.
    PinholeTables pinhole;
};
