/*
 * Says whether the accumulation must restart, by exact comparison with the last restart's
 * settings.
 */
#include "render/core/ViewSettingsTracker.h"

bool ViewSettingsTracker::Update(const ViewSettings& settings) {
    if (!m_bFirstPass && settings == m_last) return false;
    m_last = settings;
    m_bFirstPass = false;
    return true;
}
