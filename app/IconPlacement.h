#pragma once

// Where the icon of a minimised window goes: centred in the client area,
// ((w - cx + 1) / 2, (h - cy + 1) / 2) with integer division truncating
// toward zero, so a client area smaller than the icon gives -5, not -6.
struct IconPlacement {
    int x;
    int y;
};

inline IconPlacement CentredIconPlacement(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    return IconPlacement{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}
