#include "lightfield/FocusModel.h"

#include <algorithm>
#include <cmath>

#include "lightfield/LightField.h"

float FocalDistanceAtPosition(double position) {
    return static_cast<float>(std::pow(2.0, (position - kFocusPositionMiddle) * 0.2));
}

double PositionOfFocalDistance(double focalDistance) { return kFocusPositionMiddle + 5.0 * std::log2(focalDistance); }

FocusTerms FocusTermsOf(const LightFieldHeader& h) {
    return FocusTerms{h.sCount,     h.uCount,        h.refocusDivisor, h.refocusNumerator,
                      h.focusScale, h.apertureScale, h.sShiftDivisor};
}

FocusTerms FocusTermsOf(const CLightField& lf) {
    return FocusTerms{lf.sCount,     lf.uCount,        lf.refocusDivisor, lf.refocusNumerator,
                      lf.focusScale, lf.apertureScale, lf.sShiftDivisor};
}

double RefocusGainAt(const FocusTerms& terms, float focalDistance) {
    return RefocusGain(terms.refocusNumerator, terms.refocusDivisor, terms.apertureScale,
                       FocusArgument(focalDistance, terms.focusScale));
}

namespace {

// Pixels of disparity per unit of gain: -(sCount - 1) / (2 sShiftDivisor
// (uCount - 1)).
double DisparityPerGain(const FocusTerms& terms) {
    const double steps = std::max(terms.uCount - 1, 1);
    return -(double(terms.sCount) - 1.0) / (2.0 * double(terms.sShiftDivisor) * steps);
}

}  // namespace

double DisparityOfGain(const FocusTerms& terms, double gain) { return gain * DisparityPerGain(terms); }

double GainOfDisparity(const FocusTerms& terms, double disparity) { return disparity / DisparityPerGain(terms); }

double InFocusDisparity(const FocusTerms& terms, float focalDistance) {
    return DisparityOfGain(terms, RefocusGainAt(terms, focalDistance));
}

double InFocusDisparityAtPosition(const FocusTerms& terms, double position) {
    return InFocusDisparity(terms, FocalDistanceAtPosition(position));
}

double FocalDistanceOfDisparity(const FocusTerms& terms, double disparity) {
    // k = (N / (f fs)) / (D / (2 as)), solved for f.
    const double gain = GainOfDisparity(terms, disparity);
    const double focus =
        double(terms.refocusNumerator) / (gain * (double(terms.refocusDivisor) / (2.0 * double(terms.apertureScale))));
    return focus / double(terms.focusScale);
}

double PositionOfDisparity(const FocusTerms& terms, double disparity) {
    return PositionOfFocalDistance(FocalDistanceOfDisparity(terms, disparity));
}

void SetWrittenFocusTerms(LightFieldHeader& h, double middleDisparity, double aspect) {
    // With the divisor and both scales at 1 the gain is 2 N / f, half of
    // which is the disparity in focus when the shift divisors below hold.
    h.refocusDivisor = 1.0f;
    h.refocusNumerator = static_cast<float>(middleDisparity);
    h.focusScale = 1.0f;
    h.apertureScale = 1.0f;
    // u runs right to left, so the s divisor is negative; v runs downwards
    // as t does, against the renderer's reversed t and v.
    h.sShiftDivisor = static_cast<float>(-double(h.sCount - 1) / double(std::max(h.uCount - 1, 1)));
    h.tShiftDivisor = static_cast<float>(double(h.tCount - 1) / double(std::max(h.vCount - 1, 1)) / aspect);
}

double WrittenDisparityAtPosition(double middleDisparity, double position) {
    return middleDisparity / double(FocalDistanceAtPosition(position));
}

double WrittenMiddleDisparity(double disparity, double position) {
    return disparity * double(FocalDistanceAtPosition(position));
}
