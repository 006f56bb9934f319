#pragma once

#include <cstdint>

// One colour sample: red, green and blue bytes, packed with no gap. The light
// field file stores its samples in this form and frames are arrays of it.
struct Rgb8 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    friend bool operator==(const Rgb8& x, const Rgb8& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
    friend bool operator!=(const Rgb8& x, const Rgb8& y) { return !(x == y); }
};

static_assert(sizeof(Rgb8) == 3, "Rgb8 must be three packed bytes");
