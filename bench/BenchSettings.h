#pragma once

#include <cstdint>

#include "render/core/ViewSettings.h"

// The viewer's opening settings (Focal Distance 5, the camera in the
// middle) at a Depth of Field position (1, the widest aperture, unless
// told), with its two switches as given.
inline ViewSettings OpeningSettings(int depthOfField = 1, bool interpolation = true, bool depthOfFieldOn = true) {
    ViewSettings settings;
    settings.depthOfField = DepthOfFieldFromPosition(depthOfField);
    settings.focalDistance = FocalDistanceFromPosition(5);
    settings.translateX = TranslateFromPosition(50);
    settings.translateY = TranslateFromPosition(50);
    settings.interpolationEnabled = std::int32_t(interpolation);
    settings.depthOfFieldEnabled = std::int32_t(depthOfFieldOn);
    return settings;
}
