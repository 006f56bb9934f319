#include <cmath>
#include <cstddef>

#include "lightfield/LightField.h"

namespace {

// The grid cell of a scaled coordinate: its floor as an int32, or false when
// the coordinate is not finite or its floor lies outside the int32 range.
bool CellOf(float scaled, std::int32_t& cell) {
    if (!std::isfinite(scaled)) return false;
    const double lo = std::floor(static_cast<double>(scaled));
    if (lo < -2147483648.0 || lo > 2147483647.0) return false;
    cell = static_cast<std::int32_t>(lo);
    return true;
}

// Scales a normalised coordinate onto its axis: (count - 1) x x in double,
// rounded to float.
float ScaleAxis(std::int32_t count, double x) { return static_cast<float>((static_cast<double>(count) - 1.0) * x); }

// Weight of the lower index of a cell: 1 - (X - floor(X)), rounded to float.
float LowerWeight(float scaled, std::int32_t cell) {
    return static_cast<float>(1.0 - (static_cast<double>(scaled) - static_cast<double>(cell)));
}

// A blended channel as a byte, truncated toward zero. The clamp only matters
// for weights outside [0, 1], which the lookups never pass.
std::uint8_t TruncateChannel(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 255.0) return 255;
    return static_cast<std::uint8_t>(x);
}

// Offsets (s, t, u, v) of the 16 corner fetches, four groups of four:
// cameras (0,0), (0,1), (1,0), (1,1); within a group t changes first.
constexpr std::int32_t kCorner[16][4] = {
    {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1},
    {0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
};

}  // namespace

bool CLightField::GetSample(std::int32_t s, std::int32_t t, std::int32_t u, std::int32_t v, Rgb8& out) const {
    if (s < 0 || t < 0 || u < 0 || v < 0) return false;
    if (s >= sCount || t >= tCount || u >= uCount || v >= vCount) return false;
    // The load guarantees 3 x sampleCount fits an int32, so the index does too.
    const std::int32_t index = s + sCount * (t + tCount * (u + uCount * v));
    out = samples[static_cast<std::size_t>(index)];
    return true;
}

void CLightField::Bilerp(const Rgb8 (&corners)[4], float a, float b, Rgb8& out) {
    const double da = a;
    const double db = b;
    const auto blend = [&](std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
        const double x = double(p1) * (1.0 - db) * da + double(p2) * (1.0 - da) * db + double(p0) * da * db +
                         double(p3) * ((1.0 - db) * (1.0 - da));
        return TruncateChannel(x);
    };
    const Rgb8& p0 = corners[0];
    const Rgb8& p1 = corners[1];
    const Rgb8& p2 = corners[2];
    const Rgb8& p3 = corners[3];
    out = Rgb8{blend(p0.r, p1.r, p2.r, p3.r), blend(p0.g, p1.g, p2.g, p3.g), blend(p0.b, p1.b, p2.b, p3.b)};
}

bool CLightField::Interpolate(float s, float t, float u, float v, int interpolation, Rgb8& out) const {
    // Scale onto the index ranges; t and v run the other way.
    const float S = ScaleAxis(sCount, s);
    const float T = ScaleAxis(tCount, 1.0 - static_cast<double>(t));
    const float U = ScaleAxis(uCount, u);
    const float V = ScaleAxis(vCount, 1.0 - static_cast<double>(v));

    // Grid cell, floor first and then conversion.
    std::int32_t sLo, tLo, uLo, vLo;
    if (!CellOf(S, sLo) || !CellOf(T, tLo) || !CellOf(U, uLo) || !CellOf(V, vLo)) return false;

    if (interpolation == 0) return GetSample(sLo, tLo, uLo, vLo, out);

    // The 16 corners exist exactly when the cell's lower corner and its
    // upper neighbour on every axis are on the grid; then they are read
    // straight from the array. Counts of 0 or 1 fail here too.
    if (sLo < 0 || tLo < 0 || uLo < 0 || vLo < 0) return false;
    if (sLo >= sCount - 1 || tLo >= tCount - 1 || uLo >= uCount - 1 || vLo >= vCount - 1) return false;
    const std::int32_t step[4] = {1, sCount, sCount * tCount, sCount * tCount * uCount};
    const Rgb8* base = &samples[static_cast<std::size_t>(sLo + sCount * (tLo + tCount * (uLo + uCount * vLo)))];
    Rgb8 corner[16];
    for (int i = 0; i < 16; ++i)
        corner[i] =
            base[kCorner[i][0] * step[0] + kCorner[i][1] * step[1] + kCorner[i][2] * step[2] + kCorner[i][3] * step[3]];

    // Blend the image axes within each camera, then the camera axes.
    const float ws = LowerWeight(S, sLo);
    const float wt = LowerWeight(T, tLo);
    Rgb8 camera[4];
    for (int g = 0; g < 4; ++g)
        Bilerp({corner[4 * g], corner[4 * g + 1], corner[4 * g + 2], corner[4 * g + 3]}, ws, wt, camera[g]);

    const float wu = LowerWeight(U, uLo);
    const float wv = LowerWeight(V, vLo);
    Bilerp(camera, wu, wv, out);
    return true;
}
