#pragma once

#include <cstdint>
#include <functional>

// The six values that steer one render pass, in the order they are read.
struct ViewSettings {
    float depthOfField = 0.0f;              // aperture setting, 1..10
    float focalDistance = 0.0f;             // 0.5..2.0, 1.0 in the middle
    float translateX = 0.0f;                // camera offset, within +-0.5
    float translateY = 0.0f;                // camera offset, within +-0.5
    std::int32_t interpolationEnabled = 0;  // non-zero: quadrilinear lookup
    std::int32_t depthOfFieldEnabled = 0;   // non-zero: aperture on
};

bool operator==(const ViewSettings& a, const ViewSettings& b);
inline bool operator!=(const ViewSettings& a, const ViewSettings& b) { return !(a == b); }

// Sends a message, with both parameters 0, to the control with the given
// identifier and returns the control's answer.
using ControlQuery = std::function<std::intptr_t(int controlId, unsigned int message)>;

// Reads the six controls through query, one complete read after another,
// and maps their raw values onto the settings.
ViewSettings ReadViewSettings(const ControlQuery& query);

// The mappings from raw control positions, exposed for callers that hold
// positions rather than controls.
float DepthOfFieldFromPosition(std::int32_t position);
float FocalDistanceFromPosition(std::int32_t position);
float TranslateFromPosition(std::int32_t position);

// The same mappings at real positions, between the sliders' steps, as the
// tools take them; at whole positions they give the values above bit for
// bit. The focal distance's is FocalDistanceAtPosition
// (lightfield/FocusModel.h).
float DepthOfFieldAtPosition(double position);
float TranslateAtPosition(double position);
