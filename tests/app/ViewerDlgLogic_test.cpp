/*
 * Tests the viewer dialog's pure helpers: centring an icon in a client area, telling the about-box
 * system command by its identifier, turning a mouse drag into a slider position, and adding wheel
 * turns up into whole notches.
 */
#include <gtest/gtest.h>

#include "app/IconPlacement.h"
#include "app/SystemCommand.h"
#include "app/ViewSteering.h"

TEST(IconPlacement, CentresWithTruncatingDivision) {
    struct Case {
        int client, icon, expected;
    };
    const Case cases[] = {
        {36, 32, 2}, {35, 32, 2},  {20, 32, -5},  // truncation toward zero, not floor: -11 / 2 is -5
        {32, 32, 0}, {0, 32, -15},
    };
    for (const Case& c : cases) {
        // The expected values match (client - icon + 1) / 2 with C++ division: 35 and 32 give 4 /
        // 2 = 2, and 20 and 32 give -11 / 2 = -5, where floor would give -6.
        const IconPlacement at = CentredIconPlacement(c.client, c.client, c.icon, c.icon);
        EXPECT_EQ(at.x, c.expected) << c.client << " x " << c.client << " client, " << c.icon << " icon";
        EXPECT_EQ(at.y, c.expected) << c.client << " x " << c.client << " client, " << c.icon << " icon";
    }
    const IconPlacement wide = CentredIconPlacement(100, 20, 32, 16);
    EXPECT_EQ(wide.x, 34);
    EXPECT_EQ(wide.y, 2);
}

TEST(SystemCommand, OnlyTheMaskedIdentifierOpensTheAboutBox) {
    // Every identifier from 0x0010 to 0x001F counts, whatever its low four bits; 0xF010 shares
    // those low bits yet does not.
    for (unsigned id = 0x0010; id <= 0x001F; ++id) EXPECT_TRUE(IsAboutBoxCommand(id)) << std::hex << id;
    const unsigned others[] = {0x0000, 0x000F, 0x0020, 0xF000, 0xF010, 0xF060, 0xF100, 0xFFFF};
    for (unsigned id : others) EXPECT_FALSE(IsAboutBoxCommand(id)) << std::hex << id;
}

TEST(ViewSteering, ADragAcrossTheViewSpansTheSlider) {
    struct Case {
        int start, drag, view, sign, expected;
    };
    // Dragging the whole view's width spans the whole range, and sign -1 moves against the drag.
    // For example, 94 of 377 pixels is 24.93 steps, so 50 - 24.93 rounds to 25, while 97 is 25.73,
    // which rounds to 26 and gives 24, or 76 the other way.
    const Case cases[] = {
        {50, 377, 377, -1, 0},   {50, -377, 377, -1, 100}, {0, 377, 377, +1, 100},  // the whole view: the whole range
        {50, 94, 377, -1, 25},   {50, 95, 377, -1, 25},    {50, 96, 377, -1, 25},   // 24.93, 25.20, 25.46: 25
        {50, 97, 377, -1, 24},   {50, -97, 377, -1, 76},                            // 25.73: 26, either way
        {50, 2, 400, +1, 51},    {50, -2, 400, +1, 49},    {50, 1, 400, +1, 50},    // half a step rounds away from 0
        {10, -1000, 377, +1, 0}, {90, 1000, 377, +1, 100},                          // past the view: the range's end
        {50, 0, 377, -1, 50},    {50, 10, 0, +1, 50},                               // no drag, no view
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraggedSliderPos(c.start, c.drag, c.view, 0, 100, c.sign), c.expected)
            << "from " << c.start << ", " << c.drag << " of " << c.view << " pixels, sign " << c.sign;
    // Over 1 to 10 the span is 9: a full drag from 5 clamps 14 to 10, and half a drag back, -4.5,
    // clamps to 1.
    EXPECT_EQ(DraggedSliderPos(5, 100, 100, 1, 10, +1), 10) << "another range";
    EXPECT_EQ(DraggedSliderPos(5, -50, 100, 1, 10, +1), 1) << "another range";
}

TEST(ViewSteering, WheelPartsOfANotchAddUp) {
    // The remainder carries between calls and keeps its sign: -40 and then -100 make -140, one
    // notch back with -20 left over, which the next +20 cancels.
    int remainder = 0;
    const struct {
        int delta, notches, remainder;
    } turns[] = {
        {120, 1, 0}, {-360, -3, 0}, {60, 0, 60}, {60, 1, 0}, {-40, 0, -40}, {-100, -1, -20}, {20, 0, 0},
    };
    for (const auto& t : turns) {
        EXPECT_EQ(WheelNotches(t.delta, 120, remainder), t.notches) << "a turn of " << t.delta;
        EXPECT_EQ(remainder, t.remainder) << "after a turn of " << t.delta;
    }
}
