/*
 * Fills a LightFieldHeader with the four given counts and sets each of its six scale and divisor
 * fields to 1.0.
 */
#include "CountsHeader.h"

LightFieldHeader CountsHeader(int s, int t, int u, int v) {
    LightFieldHeader h;
    h.sCount = s;
    h.tCount = t;
    h.uCount = u;
    h.vCount = v;
    h.refocusDivisor = 1.0f;
    h.refocusNumerator = 1.0f;
    h.focusScale = 1.0f;
    h.apertureScale = 1.0f;
    h.sShiftDivisor = 1.0f;
    h.tShiftDivisor = 1.0f;
    return h;
}
