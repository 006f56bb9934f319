/*
 * Converts the 40-byte light field header to and from its little-endian file bytes, and checks
 * whether its four counts describe a light field that can be held. Each field sits at a fixed
 * four-byte offset and passes through a 32-bit pattern, so ints and floats keep their exact bits
 * on any host. CheckLightFieldCounts is the gate: LightFieldSampleCount relies on a Valid answer,
 * and DescribeLightFieldCountsProblem turns the other answers into words.
 */
#include "lightfield/LightFieldHeader.h"

#include <cstring>

namespace {

std::uint32_t ReadU32(const unsigned char* p) {
    // Byte 0 is the least significant, so the result is the same on little- and big-endian hosts.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WriteU32(std::uint32_t value, unsigned char* p) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

template <typename T>
T FromBits(std::uint32_t bits) {
    static_assert(sizeof(T) == 4, "header fields are four bytes");
    T value;
    // memcpy moves the bit pattern unchanged, where a cast would convert the value.
    std::memcpy(&value, &bits, 4);
    return value;
}

template <typename T>
std::uint32_t ToBits(T value) {
    static_assert(sizeof(T) == 4, "header fields are four bytes");
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace

LightFieldHeader DecodeLightFieldHeader(const unsigned char (&bytes)[kLightFieldHeaderSize]) {
    LightFieldHeader h;
    h.sCount = FromBits<std::int32_t>(ReadU32(bytes + 0));
    h.tCount = FromBits<std::int32_t>(ReadU32(bytes + 4));
    h.uCount = FromBits<std::int32_t>(ReadU32(bytes + 8));
    h.vCount = FromBits<std::int32_t>(ReadU32(bytes + 12));
    h.refocusDivisor = FromBits<float>(ReadU32(bytes + 16));
    h.refocusNumerator = FromBits<float>(ReadU32(bytes + 20));
    h.focusScale = FromBits<float>(ReadU32(bytes + 24));
    h.apertureScale = FromBits<float>(ReadU32(bytes + 28));
    h.sShiftDivisor = FromBits<float>(ReadU32(bytes + 32));
    h.tShiftDivisor = FromBits<float>(ReadU32(bytes + 36));
    return h;
}

// Uses the same offsets that DecodeLightFieldHeader reads, so decoding the bytes gives back the
// same fields.
void EncodeLightFieldHeader(const LightFieldHeader& h, unsigned char (&bytes)[kLightFieldHeaderSize]) {
    WriteU32(ToBits(h.sCount), bytes + 0);
    WriteU32(ToBits(h.tCount), bytes + 4);
    WriteU32(ToBits(h.uCount), bytes + 8);
    WriteU32(ToBits(h.vCount), bytes + 12);
    WriteU32(ToBits(h.refocusDivisor), bytes + 16);
    WriteU32(ToBits(h.refocusNumerator), bytes + 20);
    WriteU32(ToBits(h.focusScale), bytes + 24);
    WriteU32(ToBits(h.apertureScale), bytes + 28);
    WriteU32(ToBits(h.sShiftDivisor), bytes + 32);
    WriteU32(ToBits(h.tShiftDivisor), bytes + 36);
}

LightFieldCountsCheck CheckLightFieldCounts(const LightFieldHeader& h) {
    const std::int32_t counts[4] = {h.sCount, h.tCount, h.uCount, h.vCount};
    // Negatives are checked before zeros, so counts 0 x -1 x 1 x 1 are Negative, not Valid.
    for (std::int32_t c : counts)
        if (c < 0) return LightFieldCountsCheck::Negative;
    // A zero count means no samples, so no size test is needed, and returning here keeps the
    // division below from seeing 0.
    for (std::int32_t c : counts)
        if (c == 0) return LightFieldCountsCheck::Valid;

    // Multiply up with a test before each step, so nothing can overflow.
    std::int64_t bytes = 3;
    for (std::int32_t c : counts) {
        // Worked case 1024 x 1024 x 32 x 32: bytes goes 3, 3072, 3145728, 100663296, then
        // 100663296 > 2147483647 / 32 = 67108863, so TooLarge.
        if (bytes > kMaxLightFieldSampleBytes / c) return LightFieldCountsCheck::TooLarge;
        bytes *= c;
    }
    return LightFieldCountsCheck::Valid;
}

std::int32_t LightFieldSampleCount(const LightFieldHeader& h) {
    // A zero count makes the product zero however large the others are, and
    // their product alone may pass even 64 bits.
    if (h.sCount == 0 || h.tCount == 0 || h.uCount == 0 || h.vCount == 0) return 0;
    // For Valid counts, three times the product is at most kMaxLightFieldSampleBytes, so the
    // product fits an int32.
    return static_cast<std::int32_t>(std::int64_t(h.sCount) * h.tCount * h.uCount * h.vCount);
}

std::string DescribeLightFieldCountsProblem(const LightFieldHeader& h) {
    const std::string counts = "the counts " + std::to_string(h.sCount) + " x " + std::to_string(h.tCount) + " x " +
                               std::to_string(h.uCount) + " x " + std::to_string(h.vCount);
    switch (CheckLightFieldCounts(h)) {
    case LightFieldCountsCheck::Valid: break;
    case LightFieldCountsCheck::Negative: return counts + " include a negative one";
    case LightFieldCountsCheck::TooLarge:
        return counts + " make more than " + std::to_string(kMaxLightFieldSampleBytes) + " sample bytes";
    }
    // Valid counts leave the switch and get an empty string.
    return std::string();
}
