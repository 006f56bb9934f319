#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace {

UINT Flags(const CMenu& menu, std::size_t index) { return menu.Items().at(index).flags; }

}  // namespace

TEST(Menu, CheckMenuItemSetsAndClearsTheCheckOfOneItem) {
    CMenu menu;
    menu.AppendMenu(MF_STRING, 0x10, "&One");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 0x20, "&Two");

    // By command: the previous state comes back, other flags and items stay.
    EXPECT_EQ(menu.CheckMenuItem(0x20, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(Flags(menu, 2), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
    EXPECT_EQ(menu.CheckMenuItem(0x20, MF_CHECKED), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(Flags(menu, 0), static_cast<UINT>(MF_STRING));
    EXPECT_EQ(menu.CheckMenuItem(0x20, MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(Flags(menu, 2), static_cast<UINT>(MF_GRAYED));

    // By position.
    EXPECT_EQ(menu.CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(Flags(menu, 0), static_cast<UINT>(MF_CHECKED));

    // No such item: a separator's identifier 0 names none, nor does a place past the end.
    const UINT none = static_cast<UINT>(-1);
    EXPECT_EQ(menu.CheckMenuItem(0x30, MF_CHECKED), none);
    EXPECT_EQ(menu.CheckMenuItem(0, MF_CHECKED), none);
    EXPECT_EQ(menu.CheckMenuItem(3, MF_BYPOSITION | MF_CHECKED), none);
    EXPECT_EQ(Flags(menu, 1), static_cast<UINT>(MF_SEPARATOR));
}
