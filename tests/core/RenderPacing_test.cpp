/*
 * Tests RenderPacing, which decides from the history of presented passes whether the next step
 * renders, presents the view again or waits, and for how long. Each case replays a history of
 * PassPresented and Represented calls on a simulated clock, then asks Next for given settings some
 * time after the last pass. A second test checks the property the pacing relies on: with depth of
 * field off, repeated passes with unchanged settings leave the frame identical and draw nothing
 * from ApertureRandom, across random light fields.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RandomLightFields.h"
#include "TempDir.h"
#include "lightfield/ApertureRandom.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/RenderPacing.h"

namespace {

using namespace std::chrono_literals;
using Action = RenderPacing::Action;
using Clock = RenderPacing::Clock;

// The simulated clock starts an hour past the clock's epoch rather than at the zero time_point.
const Clock::time_point kStart = Clock::time_point{} + 1h;

// Fixed pinhole settings with depthOfFieldEnabled left as constructed; Aperture sets it to 1 and
// Moved changes one translation.
ViewSettings Pinhole() {
    ViewSettings s;
    s.depthOfField = 1.0f;
    s.focalDistance = 1.0f;
    s.interpolationEnabled = 1;
    return s;
}

ViewSettings Aperture() {
    ViewSettings s = Pinhole();
    s.depthOfFieldEnabled = 1;
    return s;
}

// Changes only translateX, by 1/101, so the result compares unequal to the settings given.
ViewSettings Moved(ViewSettings s) {
    s.translateX += 1.0f / 101.0f;
    return s;
}

// Turns an Action into text so EXPECT_EQ failures show names; the trailing return covers values
// outside the three listed cases.
const char* Name(Action a) {
    switch (a) {
    case Action::Render: return "Render";
    case Action::Represent: return "Represent";
    case Action::Wait: return "Wait";
    }
    return "?";
}

// A pass begun at now that took as long as took; now becomes its end.
void Pass(RenderPacing& pacing, const ViewSettings& settings, bool same, Clock::time_point& now,
          Clock::duration took = 1ms) {
    // PassPresented gets the pass's start and end, and now then moves to the end, so successive
    // calls lay passes back to back with no gap.
    pacing.PassPresented(settings, same, now, now + took);
    now += took;
}

// count passes with settings, one after another, the first of them a change
// of frame and the rest repeats of it.
void Passes(RenderPacing& pacing, const ViewSettings& settings, int count, Clock::time_point& now, bool same = true,
            Clock::duration took = 1ms) {
    // same is forced false for i == 0, so the first pass always reports a changed frame; passing
    // same = false makes every pass a change.
    for (int i = 0; i < count; ++i) Pass(pacing, settings, same && i > 0, now, took);
}

}  // namespace

TEST(RenderPacing, DecidesWhenAPassCanChangeTheView) {
    struct Case {
        const char* history;
        std::function<void(RenderPacing&, Clock::time_point&)> play;  // leaves now at the end of the last pass
        ViewSettings asked;
        Clock::duration later;  // after the last pass
        Action action;
        Clock::duration wait;  // for Represent and Wait
    };
    const Case cases[] = {
        {"nothing yet", [](RenderPacing&, Clock::time_point&) {}, Pinhole(), 0ms, Action::Render, 0ms},
        {"nothing yet, aperture", [](RenderPacing&, Clock::time_point&) {}, Aperture(), 0ms, Action::Render, 0ms},
        {"one pinhole pass", [](RenderPacing& p, Clock::time_point& t) { Passes(p, Pinhole(), 1, t); }, Pinhole(), 0ms,
         Action::Wait, RenderPacing::kControlPoll},
        {"one pinhole pass, moved since", [](RenderPacing& p, Clock::time_point& t) { Passes(p, Pinhole(), 1, t); },
         Moved(Pinhole()), 0ms, Action::Render, 0ms},
        {"one pinhole pass, aperture on since",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Pinhole(), 1, t); }, Aperture(), 0ms, Action::Render,
         0ms},
        {"one pinhole pass, long ago: the view is drawn again",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Pinhole(), 1, t); }, Pinhole(),
         RenderPacing::kRepresentInterval, Action::Represent, RenderPacing::kControlPoll},
        {"one pinhole pass, drawn again since",
         [](RenderPacing& p, Clock::time_point& t) {
             // The view is presented again a full kRepresentInterval after the pass and
             // Represented records it, so 50 ms later Next only waits for the control poll.
             Passes(p, Pinhole(), 1, t);
             t += RenderPacing::kRepresentInterval;
             p.Represented(t);
         },
         Pinhole(), 50ms, Action::Wait, RenderPacing::kControlPoll},
        {"pinhole, back to the settings of an earlier accumulation",
         [](RenderPacing& p, Clock::time_point& t) {
             // Pinhole settings are presented and then changed; asking for the first settings
             // again expects a new render rather than a return to the earlier accumulation.
             Passes(p, Pinhole(), 1, t);
             Passes(p, Moved(Pinhole()), 1, t);
         },
         Pinhole(), 0ms, Action::Render, 0ms},
        {"aperture, frames still changing",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), 200, t, false); }, Aperture(), 0ms,
         Action::Render, 0ms},
        {"aperture, one repeat short of settled",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses, t); },
         Aperture(), 0ms, Action::Render, 0ms},
        {"aperture, settled: a wait that ends at the next due pass",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t); },
         Aperture(), 95ms, Action::Wait, 5ms},
        {"aperture, settled: a wait no longer than the control poll",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t); },
         Aperture(), 0ms, Action::Wait, RenderPacing::kControlPoll},
        {"aperture, settled: the slow pass is due",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t); },
         Aperture(), RenderPacing::kSlowPassInterval, Action::Render, 0ms},
        {"aperture, settled on passes of 50 ms: a wait of 9 passes' time",
         [](RenderPacing& p, Clock::time_point& t) {
             // With 50 ms passes the slow pass is expected 450 ms after the last one, nine passes'
             // time, so at 440 ms Next waits the remaining 10 ms; with 1 ms passes the 95 ms case
             // leaves 5 ms, a due time of 100 ms.
             Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t, true, 50ms);
         },
         Aperture(), 440ms, Action::Wait, 10ms},
        {"aperture, settled on passes of 50 ms: the slow pass is due",
         [](RenderPacing& p, Clock::time_point& t) {
             Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t, true, 50ms);
         },
         Aperture(), 450ms, Action::Render, 0ms},
        {"aperture, settled and slow for a while",
         [](RenderPacing& p, Clock::time_point& t) {
             // After settling, twenty passes spaced by kSlowPassInterval that each leave the frame
             // as it was keep the pacing settled, so Next only waits for the control poll.
             Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t);
             for (int i = 0; i < 20; ++i) {
                 t += RenderPacing::kSlowPassInterval;
                 Pass(p, Aperture(), true, t);
             }
         },
         Aperture(), 0ms, Action::Wait, RenderPacing::kControlPoll},
        {"aperture, settled, then a slow pass changed the frame",
         [](RenderPacing& p, Clock::time_point& t) {
             Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t);
             t += RenderPacing::kSlowPassInterval;
             // A slow pass that reports a changed frame (same false) ends the settled state, and
             // Next renders at once.
             Pass(p, Aperture(), false, t);
         },
         Aperture(), 0ms, Action::Render, 0ms},
        {"aperture, settled, a setting changed",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t); },
         Moved(Aperture()), 0ms, Action::Render, 0ms},
        {"aperture, settled, then the first pass of new settings left the frame as it was",
         [](RenderPacing& p, Clock::time_point& t) {
             Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t);
             // The first pass of the new settings reports same as true, yet Render is expected:
             // one unchanged pass does not settle new settings.
             Pass(p, Moved(Aperture()), true, t);
         },
         Moved(Aperture()), 0ms, Action::Render, 0ms},
        {"aperture, settled, then aperture off",
         [](RenderPacing& p, Clock::time_point& t) { Passes(p, Aperture(), RenderPacing::kSettledPasses + 1, t); },
         Pinhole(), 0ms, Action::Render, 0ms},
    };
    for (const Case& c : cases) {
        // A fresh pacing and clock for each case keeps histories apart; play leaves now at the end
        // of the last pass, and Next is asked c.later after that.
        RenderPacing pacing;
        Clock::time_point now = kStart;
        c.play(pacing, now);
        const RenderPacing::Step step = pacing.Next(c.asked, now + c.later);
        EXPECT_EQ(Name(step.action), std::string(Name(c.action))) << c.history;
        // The wait is compared only for Represent and Wait; a Render step's wait is not checked.
        if (step.action != Action::Render) {
            EXPECT_EQ(step.wait, c.wait) << c.history;
        }
    }
}

// What the pacing builds on: without depth of field a pass with unchanged
// settings leaves the frame exactly as it was and draws nothing from the
// aperture generator, whatever the light field and the settings.
TEST(RenderPacing, PinholePassesRepeatTheFirstOnRandomLightFields) {
    TempDir dir;
    // A fixed seed makes the 60 random fields and settings the same on every run.
    std::mt19937 random(914);
    for (int field = 0; field < 60; ++field) {
        const LightFieldHeader header = RandomHeader(random);
        const std::unique_ptr<CLightField> lf = RandomLightField(dir, header, random);
        ViewSettings settings = RandomSettings(random);
        // Depth of field is forced off while every other setting, awkward values included, stays
        // random.
        settings.depthOfFieldEnabled = 0;
        // A 13 x 11 frame; the pixel copy below reads 13 * 11 samples, so the two must agree.
        ProgressiveRenderer renderer(13, 11, 2);
        // Seeding, drawing once and seeding again records the generator's first draw; the same
        // value from Next after the passes shows the passes drew nothing.
        ApertureRandom::Seed(field);
        const int firstDraw = ApertureRandom::Next();
        ApertureRandom::Seed(field);
        renderer.RenderPass(*lf, settings);
        const ProgressiveRenderer::Frame f = renderer.GetFrame();
        // Copies the first pass's pixels so the frames of later passes can be compared with them.
        const std::vector<Rgb8> first(f.pixels, f.pixels + 13 * 11);
        for (int pass = 1; pass < 4; ++pass) {
            renderer.RenderPass(*lf, settings);
            // ASSERT stops at the first pass that differs; the message prints the header and
            // settings through the stream operators so the case can be replayed.
            ASSERT_TRUE(std::equal(first.begin(), first.end(), renderer.GetFrame().pixels)) << "pass " << pass << "\n"
                                                                                            << header << "\n"
                                                                                            << settings;
        }
        EXPECT_EQ(ApertureRandom::Next(), firstDraw) << header << "\n" << settings;
    }
}
