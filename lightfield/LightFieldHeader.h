#pragma once

#include <cstddef>
#include <cstdint>

// The 40-byte little-endian header that starts every light field file:
// four int32 counts, then six float32 parameters, in this order.
struct LightFieldHeader {
    std::int32_t sCount = 0;           // samples along s: columns of one image
    std::int32_t tCount = 0;           // samples along t: rows of one image
    std::int32_t uCount = 0;           // camera positions along u
    std::int32_t vCount = 0;           // camera positions along v
    float refocusDivisor = 0.0f;       // divisor term of the refocus gain
    float refocusNumerator = 0.0f;     // numerator of the refocus gain
    float focusScale = 0.0f;           // factor of the focal-distance setting
    float apertureScale = 0.0f;        // factor of the aperture setting
    float sShiftDivisor = 0.0f;        // divides the refocus shift of s
    float tShiftDivisor = 0.0f;        // divides the refocus shift of t
};

constexpr std::size_t kLightFieldHeaderSize = 40;

// Decodes the header from its 40 file bytes, whatever the host's byte order.
LightFieldHeader DecodeLightFieldHeader(const unsigned char (&bytes)[kLightFieldHeaderSize]);

// Encodes the header into its 40 file bytes.
void EncodeLightFieldHeader(const LightFieldHeader& header, unsigned char (&bytes)[kLightFieldHeaderSize]);
