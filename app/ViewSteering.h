#pragma once

// The arithmetic of steering the view with the mouse, on its own so that it
// can be tested without windows.

// A slider's position during a drag across the view: the position at the
// press, moved by the drag's share of the view's extent times the slider's
// range (a drag across the whole view spans the whole range), rounded to
// the nearest position and kept within the range. sign is +1 or -1: which
// way the slider goes as the pointer moves toward larger coordinates.
inline int DraggedSliderPos(int startPos, int dragPixels, int viewPixels, int rangeMin, int rangeMax, int sign) {
    if (viewPixels <= 0) return startPos;
    const long long moved = static_cast<long long>(dragPixels) * (rangeMax - rangeMin) * sign;
    // Rounded half away from zero, the same both ways.
    const long long half = viewPixels / 2;
    const long long steps = moved >= 0 ? (moved + half) / viewPixels : -((-moved + half) / viewPixels);
    const long long pos = startPos + steps;
    return static_cast<int>(pos < rangeMin ? rangeMin : pos > rangeMax ? rangeMax : pos);
}

// Whole wheel notches in a turn, with what is left of a notch kept in
// remainder for the next turn (fine-grained wheels send parts of a notch).
inline int WheelNotches(int delta, int notch, int& remainder) {
    const int total = remainder + delta;
    const int notches = total / notch;  // toward zero: a part notch waits either way
    remainder = total - notches * notch;
    return notches;
}
