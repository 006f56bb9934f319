/*
 * Draws random light-field headers, view settings and light fields for tests, mixing ordinary
 * values with rarer awkward ones such as zero, negative, non-finite and extreme numbers. Every
 * draw takes values from the caller's mt19937, so a fixed seed and a fixed order of calls give the
 * same cases on each run. RandomLightField writes a file for a given header with random colours
 * through LightFieldBytes and WriteFile, then loads it as a CLightField. The stream operators
 * print headers and settings so a failing case can be reported and replayed.
 */
#include "RandomLightFields.h"

#include <cmath>
#include <limits>
#include <vector>

#include "TestLightFields.h"

namespace {

// Picks one element of a fixed-size array uniformly; N comes from the array type, so the index
// range 0 to N-1 always matches the array.
template <typename T, std::size_t N>
T Pick(std::mt19937& random, const T (&values)[N]) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// True with probability 1/n: draws uniformly from 1 to n and tests for 1, so OneIn(random, 5)
// holds one time in five; n must be at least 1 for the range to be valid.
bool OneIn(std::mt19937& random, int n) { return std::uniform_int_distribution<int>(1, n)(random) == 1; }

// A header parameter: usually an ordinary scale, now and then an awkward one.
float RandomParameter(std::mt19937& random) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // clang-format off
    static const float kAwkward[] = {0.0f, -0.0f, -1.0f, -2.5f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(),
                                     1e-30f, 1e30f, std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min()};
    // One draw in five takes one of the eleven awkward values, each equally likely; the other four
    // in five are uniform in [0.1, 4.0).
    if (OneIn(random, 5))
        return Pick(random, kAwkward);
    return std::uniform_real_distribution<float>(0.1f, 4.0f)(random);
}

std::int32_t RandomCount(std::mt19937& random)
{
    // 1 is listed twice, so within this branch a count of 1 comes up half the time and 0 and 2 a
    // quarter each.
    static const std::int32_t kSmall[] = {0, 1, 1, 2};
    // One count in eight comes from the small table; the rest are 2 to 6, so 0 and 1 appear only
    // through the table.
    if (OneIn(random, 8))
        return Pick(random, kSmall);
    return std::uniform_int_distribution<std::int32_t>(2, 6)(random);
}

} // namespace

LightFieldHeader RandomHeader(std::mt19937& random)
{
    LightFieldHeader h;
    // The counts and parameters are drawn in a fixed order, which keeps a seeded sequence of
    // headers reproducible.
    h.sCount = RandomCount(random);
    h.tCount = RandomCount(random);
    h.uCount = RandomCount(random);
    h.vCount = RandomCount(random);
    h.refocusDivisor = RandomParameter(random);
    h.refocusNumerator = RandomParameter(random);
    h.focusScale = RandomParameter(random);
    h.apertureScale = RandomParameter(random);
    h.sShiftDivisor = RandomParameter(random);
    h.tShiftDivisor = RandomParameter(random);
    return h;
}

ViewSettings RandomSettings(std::mt19937& random)
{
    ViewSettings s;
    // One aperture in six is one of these four values instead of a slider position from 1 to 10
    // passed through DepthOfFieldFromPosition.
    static const float kOddApertures[] = {0.0f, -1.0f, 0.5f, 1e-20f};
    s.depthOfField = OneIn(random, 6) ? Pick(random, kOddApertures)
                                      : DepthOfFieldFromPosition(std::uniform_int_distribution<int>(1, 10)(random));
    // One focal distance in eight is exactly 0; otherwise a position from 0 to 10 is converted.
    s.focalDistance = OneIn(random, 8) ? 0.0f : FocalDistanceFromPosition(std::uniform_int_distribution<int>(0, 10)(random));
    // Translations within the sliders' range, and a little past it.
    s.translateX = TranslateFromPosition(std::uniform_int_distribution<int>(-20, 120)(random));
    s.translateY = TranslateFromPosition(std::uniform_int_distribution<int>(-20, 120)(random));
    // The flag is drawn as 0 or 1, and one time in four a drawn 1 becomes 7, a nonzero value other
    // than 1; a drawn 0 stays 0 whatever the multiplier.
    s.interpolationEnabled = std::uniform_int_distribution<int>(0, 1)(random) * (OneIn(random, 4) ? 7 : 1);
    s.depthOfFieldEnabled = std::uniform_int_distribution<int>(0, 1)(random);
    return s;
}

std::unique_ptr<CLightField> RandomLightField(const TempDir& dir, const LightFieldHeader& header,
                                              std::mt19937& random)
{
    // Colours over the whole byte range, with 0 and 255 more often than chance.
    std::vector<Rgb8> colours;
    // Draws from -20 to 275 and clamps to a byte, so 21 of the 296 outcomes give 0 and 21 give
    // 255, against one outcome each for the values between.
    const auto channel = [&] {
        const int x = std::uniform_int_distribution<int>(-20, 275)(random);
        return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
    };
    // clang-format on
    const std::string path = dir.File("random.lf");
    // The callback ignores its four coordinates and draws three channels per sample, left to right
    // within the braces, so the colours depend only on how many samples the counts give and on the
    // seed.
    WriteFile(path, LightFieldBytes(header, [&](int, int, int, int) { return Rgb8{channel(), channel(), channel()}; }));
    // The file name is always the same within dir, so each call overwrites the file the previous
    // call wrote.
    return std::make_unique<CLightField>(path);
}

// Prints the counts in s, t, u, v order, then refocus as numerator/divisor, for failure messages.
std::ostream& operator<<(std::ostream& os, const LightFieldHeader& h) {
    return os << "counts " << h.sCount << " " << h.tCount << " " << h.uCount << " " << h.vCount << ", refocus "
              << h.refocusNumerator << "/" << h.refocusDivisor << ", focus scale " << h.focusScale
              << ", aperture scale " << h.apertureScale << ", shift divisors " << h.sShiftDivisor << " "
              << h.tShiftDivisor;
}

std::ostream& operator<<(std::ostream& os, const ViewSettings& s) {
    return os << "dof " << s.depthOfField << ", focal " << s.focalDistance << ", translate " << s.translateX << " "
              << s.translateY << ", interpolation " << s.interpolationEnabled << ", aperture on "
              << s.depthOfFieldEnabled;
}
