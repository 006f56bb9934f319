#pragma once

#include <cstdint>

// The cosine and sine of an aperture point's angle for each of the
// generator's 32768 outputs, side by side so that one cache line holds both.
// Built with the very calls that CLightField::SampleDisk makes, so a point
// from the table is bit for bit the point SampleDisk gives.
struct ApertureTable {
    static constexpr int kSize = 32768;
    struct Angle {
        double cos;
        double sin;
    };
    Angle angle[kSize];  // of the second draw of a point
};

// The table, built on first use (thread-safe) and kept for the process.
const ApertureTable& TheApertureTable();
