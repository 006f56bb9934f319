/*
 * Tests how six dialog controls become view settings and when the tracker reports a change.
 * FakeControls stands in for the window: it answers each (id, message) read from a table and logs
 * it, so a test can check the order of reads as well as the converted values. Float results are
 * compared by bit pattern through Bits.
 */
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "render/core/ViewSettings.h"
#include "render/core/ViewSettingsTracker.h"
#include "res/ViewControls.h"

namespace {

// Comparing bits makes -0 and +0 differ and demands an exact result rather than one within a
// tolerance.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Answers reads from a table of control values and records each read.
struct FakeControls {
    std::map<int, std::intptr_t> values;
    std::vector<std::pair<int, unsigned>> reads;

    // The lambda captures this, so it must not outlive the FakeControls it came from. An id
    // missing from values reads as 0, and operator[] inserts it.
    ControlQuery Query() {
        return [this](int id, unsigned message) {
            reads.emplace_back(id, message);
            return values[id];
        };
    }
};

// The baseline: Depth of Field at 1, focus at position 5 of 0..10, both translations at 50 and
// both checkboxes on.
FakeControls Initial() {
    FakeControls c;
    c.values = {{IDC_DOF_SLIDER, 1},          {IDC_FOCUS_SLIDER, 5},      {IDC_TRANSLATE_X_SLIDER, 50},
                {IDC_TRANSLATE_Y_SLIDER, 50}, {IDC_INTERPOLATE_CHECK, 1}, {IDC_DOF_CHECK, 1}};
    return c;
}

}  // namespace

TEST(ViewSettings, ReadsSixControlsInOrderWithTheirMessages) {
    FakeControls controls = Initial();
    const ViewSettings s = ReadViewSettings(controls.Query());
    const std::vector<std::pair<int, unsigned>> expected = {
        {IDC_DOF_SLIDER, TBM_GETPOS},         {IDC_FOCUS_SLIDER, TBM_GETPOS},
        {IDC_TRANSLATE_X_SLIDER, TBM_GETPOS}, {IDC_TRANSLATE_Y_SLIDER, TBM_GETPOS},
        {IDC_INTERPOLATE_CHECK, BM_GETCHECK}, {IDC_DOF_CHECK, BM_GETCHECK},
    };
    EXPECT_EQ(controls.reads, expected);
    EXPECT_EQ(TBM_GETPOS, 0x0400);
    EXPECT_EQ(BM_GETCHECK, 0x00F0);
    EXPECT_EQ(s.depthOfField, 1.0f);
    EXPECT_EQ(s.focalDistance, 1.0f);
    EXPECT_EQ(Bits(s.translateX), 0u) << "position 50 is exactly +0";
    EXPECT_EQ(Bits(s.translateY), 0u);
    EXPECT_EQ(s.interpolationEnabled, 1);
    EXPECT_EQ(s.depthOfFieldEnabled, 1);
}

TEST(ViewSettings, FocalDistanceOverTheSliderRange) {
    // Each position multiplies the previous value by about 1.1487, so the table runs from 0.5 at
    // position 0 through 1.0 at 5 to 2.0 at 10.
    const float expected[11] = {0.5f,       0.57434916f, 0.65975398f, 0.75785828f, 0.87055057f, 1.0f,
                                1.1486983f, 1.3195080f,  1.5157166f,  1.7411011f,  2.0f};
    for (int position = 0; position <= 10; ++position)
        EXPECT_EQ(Bits(FocalDistanceFromPosition(position)), Bits(expected[position])) << "position " << position;
}

TEST(ViewSettings, TranslationsAndAperture) {
    struct Case {
        int position;
        std::uint32_t bits;
    };
    // Positions 0 and 100 are fifty steps either side of the centre: 50 * 0.0099009899 ≈
    // 0.49504951, and both must come out exactly.
    const float step = 0.0099009899f;
    EXPECT_EQ(Bits(step), 0x3C2237C3u);
    const Case cases[] = {
        {50, Bits(0.0f)}, {51, 0x3C2237C3u}, {49, Bits(-step)}, {0, Bits(-0.49504951f)}, {100, Bits(0.49504951f)},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(TranslateFromPosition(c.position)), c.bits) << "position " << c.position;
    // Within 1..10, the aperture is simply the position as a float.
    for (int position = 1; position <= 10; ++position) EXPECT_EQ(DepthOfFieldFromPosition(position), float(position));
}

TEST(ViewSettingsTracker, ReportsEveryRealChangeAndNothingElse) {
    ViewSettingsTracker tracker;
    EXPECT_TRUE(tracker.m_bFirstPass);

    // The first update restarts even when every value equals the zero start.
    FakeControls zero;
    zero.values = {{IDC_DOF_SLIDER, 0},          {IDC_FOCUS_SLIDER, 0},      {IDC_TRANSLATE_X_SLIDER, 50},
                   {IDC_TRANSLATE_Y_SLIDER, 50}, {IDC_INTERPOLATE_CHECK, 0}, {IDC_DOF_CHECK, 0}};
    ViewSettings zeros = ReadViewSettings(zero.Query());
    // By the table above, focus position 0 gives 0.5, so the value is zeroed by hand to make every
    // setting zero.
    zeros.focalDistance = 0.0f;
    EXPECT_TRUE(tracker.Update(zeros));
    EXPECT_FALSE(tracker.m_bFirstPass);
    EXPECT_FALSE(tracker.Update(zeros));

    FakeControls base = Initial();
    // From here on, every Update is compared against the baseline, so this first one must report
    // the change from all zeros.
    ASSERT_TRUE(tracker.Update(ReadViewSettings(base.Query())));
    EXPECT_FALSE(tracker.Update(ReadViewSettings(base.Query()))) << "the same six values twice";

    const int ids[] = {IDC_DOF_SLIDER,         IDC_FOCUS_SLIDER,      IDC_TRANSLATE_X_SLIDER,
                       IDC_TRANSLATE_Y_SLIDER, IDC_INTERPOLATE_CHECK, IDC_DOF_CHECK};
    for (int id : ids) {
        FakeControls moved = base;
        // The checkboxes start at 1 in Initial, so they step down to 0, while sliders step up by
        // one.
        moved.values[id] += (id == IDC_INTERPOLATE_CHECK || id == IDC_DOF_CHECK) ? -1 : 1;
        EXPECT_TRUE(tracker.Update(ReadViewSettings(moved.Query()))) << "control " << id << " moved one step";
        // After a reported change, m_last holds exactly the settings just passed in.
        EXPECT_EQ(tracker.m_last, ReadViewSettings(moved.Query()));
        EXPECT_TRUE(tracker.Update(ReadViewSettings(base.Query()))) << "control " << id << " moved back";
        // Moved away and back between two passes: no change is seen.
        EXPECT_FALSE(tracker.Update(ReadViewSettings(base.Query()))) << "control " << id;
    }
}
