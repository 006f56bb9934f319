/*
 * Prepares what matching needs from a light field. It picks the reference camera nearest the
 * sliders' viewpoint, takes the ratio of row to column disparity from the header's shift divisors,
 * and makes grey copies of every view. MakeDisparityViews records every other camera's offset
 * before PlanTrials runs, because the padding margin depends on the largest offset and trial, and
 * it pads the grey copies only once that margin is known.
 */
#include "analysis/DisparityViews.h"

#include <algorithm>
#include <cmath>

void ReferenceCamera(const CLightField& field, float translateX, float translateY, std::int32_t& u, std::int32_t& v) {
    // The renderer's camera is u = (0.5 - Translate X) and v = (0.5 -
    // Translate Y) of the way along its axis, u from the right, v from the top.
    const auto nearest = [](double at, std::int32_t count) {
        // With 9 cameras, translate 0 gives 0.5 * 8 = 4 (the centre) and translate 0.5 gives
        // camera 0; the clamp holds slider values beyond +-0.5 to the grid.
        const auto i = std::int32_t(std::lround(at * (count - 1)));
        return std::clamp(i, 0, std::max(0, count - 1));
    };
    u = nearest(0.5 - double(translateX), field.uCount);
    v = nearest(0.5 - double(translateY), field.vCount);
}

double RowRatio(const CLightField& f) {
    // A packed file's divisors are -(S - 1) / (U - 1) and (T - 1) / (V - 1) / r.
    if (f.uCount < 2 || f.vCount < 2 || f.sCount < 2 || f.tCount < 2) return 1.0;
    const double across = double(f.sCount - 1) / double(f.uCount - 1) / std::abs(double(f.sShiftDivisor));
    const double down = double(f.tCount - 1) / double(f.vCount - 1) / std::abs(double(f.tShiftDivisor));
    const double ratio = down / across;
    // A zero divisor makes the ratio infinite or NaN; that, or any ratio outside 0.01 to 100,
    // falls back to 1.
    return std::isfinite(ratio) && ratio > 0.01 && ratio < 100.0 ? ratio : 1.0;
}

std::string MakeDisparityViews(const CLightField& field, std::int32_t u, std::int32_t v, const DisparityRange& range,
                               double step, DisparityViews& views) {
    if (field.sampleCount <= 0 || !field.samples) return "the light field holds no samples";
    if (field.uCount * field.vCount < 2) return "the light field has one camera, so there is no parallax to measure";
    // Reset only after both checks pass, so a failure leaves views as they were.
    views = DisparityViews{};
    views.width = field.sCount;
    views.height = field.tCount;
    views.refU = u;
    views.refV = v;
    views.rowRatio = RowRatio(field);

    // Every other camera's offset first, for the margin they need.
    for (std::int32_t cv = 0; cv < field.vCount; ++cv)
        for (std::int32_t cu = 0; cu < field.uCount; ++cu) {
            if (cu == u && cv == v) continue;
            GreyView view;
            // u counts cameras from the right, v from the top.
            view.dx = double(u - cu);
            view.dy = double(v - cv);
            // The offsets are kept in row-major order, skipping the reference, the same order the
            // pixel loop below fills them through next.
            views.others.push_back(std::move(view));
        }
    PlanTrials(range, step, views);

    const std::int32_t w = views.width, h = views.height, m = views.margin;
    const std::size_t viewSize = std::size_t(w) * std::size_t(h);
    auto viewStart = [&](std::int32_t cu, std::int32_t cv) {
        // Samples are stored view by view, row of cameras (v) outermost.
        return &field.samples[viewSize * (std::size_t(cv) * std::size_t(field.uCount) + std::size_t(cu))];
    };
    views.reference.resize(viewSize);
    const Rgb8* ref = viewStart(u, v);
    for (std::size_t i = 0; i < viewSize; ++i) views.reference[i] = Grey(ref[i]);
    views.referenceColour.assign(ref, ref + viewSize);

    std::vector<float> grey(viewSize);
    std::size_t next = 0;
    for (std::int32_t cv = 0; cv < field.vCount; ++cv)
        for (std::int32_t cu = 0; cu < field.uCount; ++cu) {
            if (cu == u && cv == v) continue;
            const Rgb8* src = viewStart(cu, cv);
            for (std::size_t i = 0; i < viewSize; ++i) grey[i] = Grey(src[i]);
            views.others[next++].pixels = PaddedGrey(grey.data(), w, h, m);
        }
    return std::string();
}

std::vector<float> PaddedGrey(const float* grey, std::int32_t w, std::int32_t h, std::int32_t m) {
    const std::int32_t pw = w + 2 * m, ph = h + 2 * m;
    std::vector<float> padded(std::size_t(pw) * std::size_t(ph));
    for (std::int32_t py = 0; py < ph; ++py) {
        // Clamping the source coordinates repeats the edge pixels out into the margin.
        const float* row = grey + std::size_t(std::clamp(py - m, 0, h - 1)) * std::size_t(w);
        float* out = &padded[std::size_t(py) * std::size_t(pw)];
        for (std::int32_t px = 0; px < pw; ++px) out[px] = row[std::clamp(px - m, 0, w - 1)];
    }
    return padded;
}

void PlanTrials(const DisparityRange& range, double step, DisparityViews& views) {
    // Whole steps from the range's ends, both taken in.
    views.candidates.clear();
    // For example, farthest -0.3, nearest 1.05 and step 0.125 give k from floor(-2.4) = -3 to
    // ceil(8.4) = 9: thirteen trials from -0.375 to 1.125.
    const double low = std::floor(range.farthest / step), high = std::ceil(range.nearest / step);
    for (double k = low; k <= high; ++k) views.candidates.push_back(k * step);
    // Enough padding for the largest move of any view, and the cubic's four taps.
    double reach = 0.0;
    for (const GreyView& view : views.others)
        reach = std::max({reach, std::abs(view.dx), std::abs(view.dy) * views.rowRatio});
    const double maxD = std::max(std::abs(views.candidates.front()), std::abs(views.candidates.back()));
    // With the largest trial 1.125 and the farthest camera 4 steps away, the margin is ceil(4.5) +
    // 3 = 8.
    views.margin = std::int32_t(std::ceil(maxD * reach)) + 3;
}
