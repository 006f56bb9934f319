#include "render/core/RenderPacing.h"

#include <algorithm>

bool RenderPacing::SettingsUnchanged(const ViewSettings& settings) const {
    // The renderer restarts on the same test, with the same settings, so an
    // unchanged answer here means its next pass would continue the current
    // accumulation.
    return !m_tracker.m_bFirstPass && settings == m_tracker.m_last;
}

RenderPacing::Step RenderPacing::Next(const ViewSettings& settings, Clock::time_point now) const {
    if (!SettingsUnchanged(settings)) return Step{Action::Render, Clock::duration::zero()};

    // Depth of field: full speed until the frame has settled, then slowly,
    // with the controls read in between.
    if (settings.depthOfFieldEnabled != 0) {
        if (m_samePasses < kSettledPasses) return Step{Action::Render, Clock::duration::zero()};
        const Clock::time_point due = m_lastPass + m_slowWait;
        if (now >= due) return Step{Action::Render, Clock::duration::zero()};
        return Step{Action::Wait, std::min<Clock::duration>(due - now, kControlPoll)};
    }

    // Pinhole: every further pass repeats the frame on show.
    const Action action = now - m_lastPresent >= kRepresentInterval ? Action::Represent : Action::Wait;
    return Step{action, kControlPoll};
}

void RenderPacing::PassPresented(const ViewSettings& settings, bool sameFrame, Clock::time_point started,
                                 Clock::time_point now) {
    if (m_tracker.Update(settings))
        m_samePasses = 0;  // a restart: its first pass counts as a change
    else if (sameFrame)
        m_samePasses = std::min(m_samePasses + 1, kSettledPasses);
    else
        m_samePasses = 0;
    m_lastPass = now;
    m_lastPresent = now;
    m_slowWait = std::max<Clock::duration>(kSlowPassInterval, kSlowWaitPerPassTime * (now - started));
}
