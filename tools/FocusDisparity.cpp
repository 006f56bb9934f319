/*
 * Converts a --focus-disparity value into a Focal Distance slider position through the focus
 * model. A position just past either end is clamped to that end. When the disparity cannot be
 * reached, the error gives the disparities at the two ends.
 */
#include "FocusDisparity.h"

#include <charconv>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"

namespace {

constexpr double kEndTolerance = 1e-4;  // of a slider step

std::string Text(double value) {
    char text[32];
    // Numbers are written with six significant digits, so 0.123456789 becomes "0.123457".
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

}  // namespace

std::optional<double> FocusPositionOfDisparity(const CLightField& lightField, double disparity, std::string& error) {
    const FocusTerms terms = FocusTermsOf(lightField);
    const double position = PositionOfDisparity(terms, disparity);
    // Positions are accepted within 1e-4 of a step past either end. For example, -0.00005 becomes
    // 0, while -0.001 is rejected. A NaN position fails both comparisons and reaches the error.
    if (position >= kFocusPositionMin - kEndTolerance && position <= kFocusPositionMax + kEndTolerance)
        return position < kFocusPositionMin   ? kFocusPositionMin
               : position > kFocusPositionMax ? kFocusPositionMax
                                              : position;
    error = "--focus-disparity " + Text(disparity) + " lies outside the focus range, disparity " +
            Text(InFocusDisparityAtPosition(terms, kFocusPositionMin)) + " at Focal Distance 0 to " +
            Text(InFocusDisparityAtPosition(terms, kFocusPositionMax)) + " at Focal Distance 10";
    return std::nullopt;
}
