#pragma once

#include <optional>
#include <string>

class CLightField;

// The real Focal Distance position at which lightField's header brings
// disparity (pixels of its views per camera step, along s) into focus, by
// the focus model. Nothing, with the reason in error, when that position is
// outside the slider's 0 to 10. A position within a ten-thousandth of a step
// of an end counts as that end, so that the disparities mirelo-pack prints
// for Focal Distance 0 and 10, rounded to six digits, are accepted.
std::optional<double> FocusPositionOfDisparity(const CLightField& lightField, double disparity, std::string& error);
