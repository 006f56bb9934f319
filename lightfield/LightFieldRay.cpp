#include <cmath>

#include "lightfield/ApertureRandom.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;  // the float nearest to pi
}

void CLightField::SampleDisk(const float (&uniforms)[2], float radius, float& du, float& dv) {
    // The square root spreads the points evenly over the disc's area.
    const double r = std::sqrt(static_cast<double>(uniforms[0])) * static_cast<double>(radius);
    const double angle = (static_cast<double>(uniforms[1]) * static_cast<double>(kPi)) * 2.0;
    du = static_cast<float>(r * std::cos(angle));
    dv = static_cast<float>(r * std::sin(angle));
}

bool CLightField::TraceRay(float s, float t, float u, float v, float aperture, float focus, int interpolation,
                           int depthOfField, Rgb8& out) const {
    float du = 0.0f;
    float dv = 0.0f;
    if (depthOfField != 0) {
        // Random point of the aperture: distance first, then angle.
        const int first = ApertureRandom::Next();
        const int second = ApertureRandom::Next();
        const float uniforms[2] = {ApertureRandom::ToUniform(first), ApertureRandom::ToUniform(second)};
        const float radius = static_cast<float>((double(apertureScale) / double(aperture)) * 0.5);
        SampleDisk(uniforms, radius, du, dv);

        // Shift the image position against the camera move, so that the plane
        // in focus stays put.
        const double k = RefocusGain(refocusNumerator, refocusDivisor, apertureScale, focus);
        s = static_cast<float>(double(s) - ((k * double(du)) / double(sShiftDivisor)) * 0.5);
        t = static_cast<float>(double(t) - ((k * double(dv)) / double(tShiftDivisor)) * 0.5);
    }

    // Camera coordinates: the centre of the camera plane is 0.5.
    const float uCamera = static_cast<float>((double(du) + double(u)) + 0.5);
    const float vCamera = static_cast<float>((double(dv) + double(v)) + 0.5);
    return Interpolate(s, t, uCamera, vCamera, interpolation, out);
}
