/*
 * Turns a scene's disparity range into a focus plan, which is either a shear that fits the range
 * to the fixed ratio between the disparities Focal Distance 0 and 10 focus, or those disparities
 * alone. It then checks that every disparity the plan involves moves the outermost views by no
 * more than a view's size, and it writes the plan into a packed header's focus terms. HeaderFloats
 * and SetHeaderFloats move the header's six floats in one shared order.
 */
#include "analysis/FocusRange.h"

#include <algorithm>
#include <cmath>

#include "lightfield/FocusModel.h"
#include "lightfield/NumberText.h"

FocusPlan PlanFocus(const DisparityRange& range, bool shear, double scale) {
    FocusPlan plan;
    if (shear) {
        // Solving d_near + o = R (d_far + o) for o. With R = 4, far -0.5 and near 1.5 give o = 3.5
        // / 3, about 1.167, which sheared become 0.667 and 2.667, a ratio of 4.
        plan.shear = (range.nearest - kFocusRangeRatio * range.farthest) / (kFocusRangeRatio - 1.0);
        plan.focusNear = (range.nearest + plan.shear) * scale;
        plan.focusFar = (range.farthest + plan.shear) * scale;
        return plan;
    }
    if (range.nearest > 0.0) {
        plan.focusNear = range.nearest * scale;
        // Position 10 focuses a quarter of the nearest disparity. With near 2 and far 0.2, that is
        // 0.5, and the farther 0.2 is beyond reach, so the note warns of it.
        plan.focusFar = plan.focusNear / kFocusRangeRatio;
        if (range.farthest < plan.focusFar)
            plan.note = "without the shear, Focal Distance 10 focuses disparity " + DoubleText(plan.focusFar) +
                        ", not the farthest " + DoubleText(range.farthest * scale);
        return plan;
    }
    // Every disparity is negative or zero: one sign of focus cannot run
    // from near to far, so position 0 focuses the farthest plane.
    plan.focusNear = range.farthest * scale;
    plan.focusFar = plan.focusNear / kFocusRangeRatio;
    plan.note = "every disparity is at most 0: without the shear, Focal Distance 0 focuses the farthest plane";
    return plan;
}

std::string FocusRangeProblem(const DisparityRange& range, const FocusPlan& plan, double scale,
                              const FocusGeometry& geometry) {
    // The outermost camera's distance from the centre, in steps.
    const double across = std::max(1.0, 0.5 * (geometry.columns - 1));
    const double down = std::max(1.0, 0.5 * (geometry.rows - 1));
    const struct {
        const char* what;
        double disparity;  // pixels per camera step, as found
    } disparities[] = {
        {"the farthest disparity", range.farthest},
        {"the nearest disparity", range.nearest},
        {"the shear", plan.shear},
        {"the disparity Focal Distance 0 focuses", plan.focusNear / scale},
        {"the disparity Focal Distance 10 focuses", plan.focusFar / scale},
    };
    for (const auto& d : disparities) {
        const double shiftAcross = std::abs(d.disparity) * across;
        const double shiftDown = std::abs(d.disparity) * down;
        // Written so that NaN fails too.
        if (shiftAcross <= geometry.width && shiftDown <= geometry.height) continue;
        // The width's failure is reported when both fail.
        const bool wide = !(shiftAcross <= geometry.width);
        return std::string(d.what) + ", " + DoubleText(d.disparity) + " pixels per camera step, would move the " +
               "outermost views by " + DoubleText(wide ? shiftAcross : shiftDown) + " pixels, more than their " +
               (wide ? "width of " + std::to_string(geometry.width) : "height of " + std::to_string(geometry.height));
    }
    return std::string();
}

FocusPlan DefaultFocus() {
    FocusPlan plan;
    // Positions 0 and 10 of the sample light field's middle plane, without any shear.
    plan.focusNear = WrittenDisparityAtPosition(kDefaultMiddleDisparity, kFocusPositionMin);
    plan.focusFar = WrittenDisparityAtPosition(kDefaultMiddleDisparity, kFocusPositionMax);
    return plan;
}

LightFieldHeader PackedHeader(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows,
                              const FocusPlan& plan, double aspect) {
    LightFieldHeader h;
    h.sCount = width;
    h.tCount = height;
    h.uCount = columns;
    h.vCount = rows;
    // The written focus terms come from the middle disparity that puts focusNear at position 0.
    SetWrittenFocusTerms(h, WrittenMiddleDisparity(plan.focusNear, kFocusPositionMin), aspect);
    return h;
}

std::array<float, 6> HeaderFloats(const LightFieldHeader& h) {
    // The same order that SetHeaderFloats reads back by index.
    return {h.refocusDivisor, h.refocusNumerator, h.focusScale, h.apertureScale, h.sShiftDivisor, h.tShiftDivisor};
}

void SetHeaderFloats(LightFieldHeader& h, const std::array<float, 6>& f) {
    h.refocusDivisor = f[0];
    h.refocusNumerator = f[1];
    h.focusScale = f[2];
    h.apertureScale = f[3];
    h.sShiftDivisor = f[4];
    h.tShiftDivisor = f[5];
}
