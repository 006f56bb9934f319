#include <gtest/gtest.h>

#include "app/IconPlacement.h"
#include "app/SystemCommand.h"

TEST(IconPlacement, CentresWithTruncatingDivision) {
    struct Case {
        int client, icon, expected;
    };
    const Case cases[] = {
        {36, 32, 2}, {35, 32, 2},  {20, 32, -5},  // truncation toward zero, not floor: -11 / 2 is -5
        {32, 32, 0}, {0, 32, -15},
    };
    for (const Case& c : cases) {
        const IconPlacement at = CentredIconPlacement(c.client, c.client, c.icon, c.icon);
        EXPECT_EQ(at.x, c.expected) << c.client << " x " << c.client << " client, " << c.icon << " icon";
        EXPECT_EQ(at.y, c.expected) << c.client << " x " << c.client << " client, " << c.icon << " icon";
    }
    const IconPlacement wide = CentredIconPlacement(100, 20, 32, 16);
    EXPECT_EQ(wide.x, 34);
    EXPECT_EQ(wide.y, 2);
}

TEST(SystemCommand, OnlyTheMaskedIdentifierOpensTheAboutBox) {
    for (unsigned id = 0x0010; id <= 0x001F; ++id) EXPECT_TRUE(IsAboutBoxCommand(id)) << std::hex << id;
    const unsigned others[] = {0x0000, 0x000F, 0x0020, 0xF000, 0xF010, 0xF060, 0xF100, 0xFFFF};
    for (unsigned id : others) EXPECT_FALSE(IsAboutBoxCommand(id)) << std::hex << id;
}
