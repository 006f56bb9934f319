#pragma once

#include <cstdint>

#include "lightfield/LightFieldHeader.h"

class CLightField;

// The one model of focus. A plane of focus has four descriptions, and these
// functions turn each into the next:
//
//   slider position p, 0..10 (whole in the viewer, real in the tools)
//     <-> focal distance f = 2^((p - 5) x 0.2), 0.5..2.0, the render setting
//     <-> refocus gain k of an aperture ray, from f and the header's floats
//     <-> in-focus disparity d: the pixels (of the file's views, along s)
//         by which a point in focus moves per camera step.
//
// The renderers form the gain exactly as RefocusGain does; every bit of the
// progressive frames depends on that order of operations.

// The slider's ends and its middle, where the focal distance is 1.
constexpr double kFocusPositionMin = 0.0;
constexpr double kFocusPositionMax = 10.0;
constexpr double kFocusPositionMiddle = 5.0;

// How many times the disparity in focus at position 0 is the one at position
// 10: the ratio of their focal distances, 2.0 / 0.5.
constexpr double kFocusRangeRatio = 4.0;

// The focal distance at a slider position: (p - 5) x 0.2 in double, 2 to
// that power in double, rounded to float. At whole positions this is the
// viewer's mapping bit for bit.
float FocalDistanceAtPosition(double position);

// The real position whose focal distance is focalDistance: 5 + 5 log2 f.
double PositionOfFocalDistance(double focalDistance);

// The header's floats that focus an aperture ray, and the counts that turn
// a shift of s into pixels and an aperture offset into camera steps.
struct FocusTerms {
    std::int32_t sCount = 0;
    std::int32_t uCount = 0;
    float refocusDivisor = 0.0f;
    float refocusNumerator = 0.0f;
    float focusScale = 0.0f;
    float apertureScale = 0.0f;
    float sShiftDivisor = 0.0f;
};

FocusTerms FocusTermsOf(const LightFieldHeader& header);
FocusTerms FocusTermsOf(const CLightField& lightField);

// The focus argument of CLightField::TraceRay: the setting times the
// header's focusScale, both floats, rounded to float.
inline float FocusArgument(float focalDistance, float focusScale) { return focalDistance * focusScale; }

// The refocus gain of a ray: k = (refocusNumerator / focus) /
// (refocusDivisor / (2 x apertureScale)), in double, in that order.
inline double RefocusGain(float refocusNumerator, float refocusDivisor, float apertureScale, float focus) {
    return (double(refocusNumerator) / double(focus)) / (double(refocusDivisor) / (2.0 * double(apertureScale)));
}

// The gain at a focal-distance setting, as the renderers form it.
double RefocusGainAt(const FocusTerms& terms, float focalDistance);

// An aperture offset du shifts s by (k du / sShiftDivisor) / 2, which is
// (sCount - 1) k du / (2 sShiftDivisor) pixels, while it moves the camera by
// (uCount - 1) du steps (one at the least). A point whose disparity is that
// shift per step, against the camera's move, stays put: it is in focus. The
// headers the tools write have a negative sShiftDivisor (u runs right to
// left), so their disparities in focus are positive.
double DisparityOfGain(const FocusTerms& terms, double gain);
double GainOfDisparity(const FocusTerms& terms, double disparity);

// The disparity in focus at a focal-distance setting, and at a slider
// position.
double InFocusDisparity(const FocusTerms& terms, float focalDistance);
double InFocusDisparityAtPosition(const FocusTerms& terms, double position);

// The focal distance that focuses disparity, before any rounding, and its
// real slider position; not finite (or NaN) when the terms focus no such
// disparity.
double FocalDistanceOfDisparity(const FocusTerms& terms, double disparity);
double PositionOfDisparity(const FocusTerms& terms, double disparity);

// The focus terms of the files the tools write: refocusDivisor,
// focusScale and apertureScale 1, so that the disparity in focus at focal
// distance f is refocusNumerator / f, and refocusNumerator the disparity in
// focus at focal distance 1 (position 5). The shift divisors come from the
// header's counts: vertical disparities are aspect times the horizontal ones
// (the written height's scale over the width's).
void SetWrittenFocusTerms(LightFieldHeader& header, double middleDisparity, double aspect);

// For such a file, the disparity that position focuses, given the one in
// focus at position 5: middleDisparity / f(position); and back, the one in
// focus at position 5 given the one position focuses.
double WrittenDisparityAtPosition(double middleDisparity, double position);
double WrittenMiddleDisparity(double disparity, double position);
