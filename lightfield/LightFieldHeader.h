#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 40-byte little-endian header that starts every light field file:
// four int32 counts, then six float32 parameters, in this order.
struct LightFieldHeader {
    std::int32_t sCount = 0;        // samples along s: columns of one image
    std::int32_t tCount = 0;        // samples along t: rows of one image
    std::int32_t uCount = 0;        // camera positions along u
    std::int32_t vCount = 0;        // camera positions along v
    float refocusDivisor = 0.0f;    // divisor term of the refocus gain
    float refocusNumerator = 0.0f;  // numerator of the refocus gain
    float focusScale = 0.0f;        // factor of the focal-distance setting
    float apertureScale = 0.0f;     // factor of the aperture setting
    float sShiftDivisor = 0.0f;     // divides the refocus shift of s
    float tShiftDivisor = 0.0f;     // divides the refocus shift of t
};

constexpr std::size_t kLightFieldHeaderSize = 40;

// The most sample bytes (3 x sCount x tCount x uCount x vCount) a light field
// may hold, so that the byte offset of every sample fits a signed 32-bit integer.
constexpr std::int64_t kMaxLightFieldSampleBytes = 2147483647;

// Whether a header's counts describe a light field that can be held.
enum class LightFieldCountsCheck {
    Valid,     // every count at least 0, and the samples within kMaxLightFieldSampleBytes
    Negative,  // some count below 0
    TooLarge,  // more sample bytes than kMaxLightFieldSampleBytes
};

LightFieldCountsCheck CheckLightFieldCounts(const LightFieldHeader& header);

// The product of the four counts of a header whose counts are Valid.
std::int32_t LightFieldSampleCount(const LightFieldHeader& header);

// What is wrong with counts that are not Valid, in words ("the counts
// 2 x -2 x 2 x 2 include a negative one"); empty for Valid counts.
std::string DescribeLightFieldCountsProblem(const LightFieldHeader& header);

// Decodes the header from its 40 file bytes, whatever the host's byte order.
LightFieldHeader DecodeLightFieldHeader(const unsigned char (&bytes)[kLightFieldHeaderSize]);

// Encodes the header into its 40 file bytes.
void EncodeLightFieldHeader(const LightFieldHeader& header, unsigned char (&bytes)[kLightFieldHeaderSize]);
