#pragma once

#include <cstddef>
#include <cstdint>

#include "lightfield/Rgb8.h"

class CLightField;
struct LookupGrid;

// The fast pass's lookup and blend kernels over arrays, for holding them
// against CLightField's one-at-a-time versions. Each runs on the best SIMD
// target the machine has (or the one a test has restricted Highway to).

// Looks up n rays (s, t, u, v) as CLightField::Interpolate would: hit[k]
// tells whether ray k hit, and out[k] then holds its colour (else out[k] is
// left as it was).
void LookUpMany(const CLightField& lightField, const float* s, const float* t, const float* u, const float* v,
                std::size_t n, int interpolation, Rgb8* out, bool* hit);

// Rows of lookups through one fixed camera position and image shift, as
// the pinhole tables split them: pixel k's image column columnIndex[k] (-1 a
// miss) with the weight columnWeight[k] of its lower sample, the camera
// weights, and rows that read the same image rows: one row index (image row
// and lower camera, a hit) and each row's own weight, rowWeights[r]. A view
// with several rows to each image row reads the same image rows through one
// aperture point in several consecutive rows; such a run reads its corners
// once.
struct FixedCameraRows {
    const std::int32_t* columnIndex = nullptr;
    const double* columnWeight = nullptr;
    std::int32_t rowIndex = 0;
    const double* rowWeights = nullptr;
    std::size_t rows = 0;
    double wu = 0.0;
    double wv = 0.0;
};

// Looks up n pixels of each such row as CLightField::Interpolate would, and
// adds row r's hits into its sums, at sums + 3 n r (n reds, then n greens,
// then n blues), and one into its counts, at counts + n r.
void AddFixedCameraRows(const LookupGrid& grid, const FixedCameraRows& rows, std::size_t n, std::int32_t* sums,
                        std::int32_t* counts);

// Blends n sets of four corners with weights a[k] and b[k] as
// CLightField::Bilerp would.
void BlendMany(const Rgb8 (*corners)[4], const float* a, const float* b, std::size_t n, Rgb8* out);

// Adds n samples into running sums (3 per pixel) and counts as a pass does,
// hit[k] telling whether pixel k's sample, colour[k], hit; then writes the n
// pixels' frame colours.
void AccumulateMany(const bool* hit, const Rgb8* colour, std::size_t n, std::int32_t* sums, std::int32_t* counts,
                    Rgb8* frame);

// The name of the SIMD target the kernels run on now.
const char* FastKernelTarget();
