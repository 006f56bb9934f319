#pragma once

#include "render/core/ViewSettings.h"

// Remembers the settings with which the current accumulation began and tells
// when a pass must start over.
class ViewSettingsTracker {
public:
    // True on the first call and whenever settings differ exactly from those
    // of the last restart; then they become the new reference.
    bool Update(const ViewSettings& settings);

    ViewSettings m_last;       // all zero until the first Update
    bool m_bFirstPass = true;  // false after the first Update
};
