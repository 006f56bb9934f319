/*
 * Reads the six viewer controls through a ControlQuery and maps their raw answers onto
 * ViewSettings. Each slider mapping at a whole position forwards to its real-position form, so the
 * two always agree bit for bit. Equality compares all six fields exactly, with no tolerance.
 */
#include "render/core/ViewSettings.h"

#include "lightfield/FocusModel.h"
#include "res/ViewControls.h"

namespace {

// One slider step of the translations: the float nearest to 1/101.
constexpr float kTranslateStep = 1.0f / 101.0f;

std::int32_t Ask(const ControlQuery& query, int controlId, unsigned int message) {
    // The control's pointer-sized answer is cut to 32 bits; slider positions and check states fit
    // in that.
    return static_cast<std::int32_t>(query(controlId, message));
}

}  // namespace

bool operator==(const ViewSettings& a, const ViewSettings& b) {
    return a.depthOfField == b.depthOfField && a.focalDistance == b.focalDistance && a.translateX == b.translateX &&
           a.translateY == b.translateY && a.interpolationEnabled == b.interpolationEnabled &&
           a.depthOfFieldEnabled == b.depthOfFieldEnabled;
}

// A 32-bit position and its difference from any other are exact in
// double, so the whole positions need no mappings of their own.

float DepthOfFieldFromPosition(std::int32_t position) { return DepthOfFieldAtPosition(position); }

float FocalDistanceFromPosition(std::int32_t position) { return FocalDistanceAtPosition(position); }

float TranslateFromPosition(std::int32_t position) { return TranslateAtPosition(position); }

// The aperture is the position itself, so slider positions 1..10 give 1.0..10.0.
float DepthOfFieldAtPosition(double position) { return static_cast<float>(position); }

float TranslateAtPosition(double position) {
    // The product is taken in double and rounded to float once, so position 50 gives exactly 0;
    // position 0 gives -50/101, about -0.495, and position 100 gives about +0.495.
    return static_cast<float>((position - 50.0) * static_cast<double>(kTranslateStep));
}

ViewSettings ReadViewSettings(const ControlQuery& query) {
    ViewSettings settings;
    settings.depthOfField = DepthOfFieldFromPosition(Ask(query, IDC_DOF_SLIDER, TBM_GETPOS));
    settings.focalDistance = FocalDistanceFromPosition(Ask(query, IDC_FOCUS_SLIDER, TBM_GETPOS));
    settings.translateX = TranslateFromPosition(Ask(query, IDC_TRANSLATE_X_SLIDER, TBM_GETPOS));
    settings.translateY = TranslateFromPosition(Ask(query, IDC_TRANSLATE_Y_SLIDER, TBM_GETPOS));
    // The check state is kept raw, not turned into 0 or 1; any non-zero answer counts as on.
    settings.interpolationEnabled = Ask(query, IDC_INTERPOLATE_CHECK, BM_GETCHECK);
    settings.depthOfFieldEnabled = Ask(query, IDC_DOF_CHECK, BM_GETCHECK);
    return settings;
}
