#pragma once

#include <chrono>

#include "render/core/ViewSettings.h"
#include "render/core/ViewSettingsTracker.h"

// The render loop's pace. The loop renders pass after pass at full speed,
// except where a pass cannot change what the view shows:
//   - without depth of field a pass repeats the one before it exactly (the
//     same rays, the same average, no aperture draws), so once the current
//     settings have had a pass the loop renders nothing until they change;
//   - with depth of field, once kSettledPasses passes in a row have left the
//     frame byte for byte as it was, the loop slows down until a setting
//     changes or a pass changes the frame again: after each pass it waits
//     kSlowPassInterval, or kSlowWaitPerPassTime times as long as the pass
//     took if that is longer, so that passes on a large view take no more
//     than a small share of the processor either.
// The passes that are rendered are exactly those of a pass-by-pass loop, in
// order: only the time between them changes. While the loop holds back it
// reads the controls every kControlPoll, so a change is picked up at once, and
// presents the last frame again every kRepresentInterval, because a window
// system without backing store forgets what a covered view showed.
class RenderPacing {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kSettledPasses = 64;
    static constexpr std::chrono::milliseconds kSlowPassInterval{100};
    static constexpr int kSlowWaitPerPassTime = 9;
    static constexpr std::chrono::milliseconds kControlPoll{15};
    static constexpr std::chrono::milliseconds kRepresentInterval{100};

    enum class Action {
        Render,     // render a pass with the settings and present it
        Represent,  // present the last frame again, then wait
        Wait,       // wait, then read the controls again
    };
    struct Step {
        Action action;
        Clock::duration wait;  // for Represent and Wait: how long, at most kControlPoll
    };

    // What to do now, with the settings just read from the controls.
    Step Next(const ViewSettings& settings, Clock::time_point now) const;

    // A pass with settings, begun at started, has been presented; sameFrame
    // tells whether its frame equals, byte for byte, the frame presented
    // before it.
    void PassPresented(const ViewSettings& settings, bool sameFrame, Clock::time_point started, Clock::time_point now);

    // The last frame has been presented again.
    void Represented(Clock::time_point now) { m_lastPresent = now; }

private:
    bool SettingsUnchanged(const ViewSettings& settings) const;

    ViewSettingsTracker m_tracker;  // the settings of the current accumulation
    int m_samePasses = 0;           // passes in a row, since the restart, that left the frame as it was
    Clock::time_point m_lastPass;   // when the last pass was presented
    Clock::duration m_slowWait{};   // after it, when slowed
    Clock::time_point m_lastPresent;
};
