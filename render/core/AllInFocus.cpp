#include "render/core/AllInFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/ConvergedRenderer.h"

namespace {

// The most frames a stack may have; wider spans get a coarser step.
constexpr std::size_t kMaxStackFrames = 4096;

// The most pixels a frame may have: its sums and tables stay addressable.
constexpr std::uint64_t kMaxPixels = std::uint64_t(std::numeric_limits<std::size_t>::max() / 64);

// How far a point of disparity d moves down the image, in samples, per
// camera row down, over d: the vertical twin of d, with the sign of the
// header's shift divisors. 0 where the header gives no such ratio.
double RowShiftPerDisparity(const CLightField& lf) {
    const double across = (lf.sCount - 1.0) / (double(lf.sShiftDivisor) * std::max(lf.uCount - 1, 1));
    const double down = (lf.tCount - 1.0) / (double(lf.tShiftDivisor) * std::max(lf.vCount - 1, 1));
    const double ratio = down / across;
    return std::isfinite(ratio) ? ratio : 0.0;
}

// Reads the map at sample position (S, T), held to the image: the sample
// the lookup takes (the lower corner) without interpolation, else the
// nearest, whose share of the blend is the largest. Not blended: a pixel
// across an edge takes one side's focus, not a focus between them that
// would need a frame of its own.
float ReadMap(const ViewDisparity& view, double S, double T, bool interpolate) {
    S = std::clamp(std::isfinite(S) ? S : 0.0, 0.0, view.width - 1.0);
    T = std::clamp(std::isfinite(T) ? T : 0.0, 0.0, view.height - 1.0);
    const auto s = std::int32_t(interpolate ? std::floor(S + 0.5) : std::floor(S));
    const auto t = std::int32_t(interpolate ? std::floor(T + 0.5) : std::floor(T));
    return view.disparity[std::size_t(t) * std::size_t(view.width) + std::size_t(s)];
}

}  // namespace

std::vector<float> PixelDisparities(const CLightField& lf, const ViewSettings& settings, std::int32_t width,
                                    std::int32_t height, const ViewDisparity& view) {
    if (view.width != lf.sCount || view.height != lf.tCount || view.width <= 0 || view.height <= 0 || width <= 0 ||
        height <= 0 || !view.disparity)
        return {};
    // The frame's camera, in camera steps from the map's: u = -Translate X
    // and v = Translate Y, as a pass forms them.
    const double U = (lf.uCount - 1.0) * (double(-settings.translateX) + 0.5);
    const double V = (lf.vCount - 1.0) * (1.0 - (double(settings.translateY) + 0.5));
    const double du = U - view.camU, dv = V - view.camV;
    const double rowShift = RowShiftPerDisparity(lf);
    const bool interpolate = settings.interpolationEnabled != 0;

    // A point seen at S_ref by the map's camera lies at S_ref + d du in the
    // frame's, and at T_ref + rowShift d dv. The frame's pixel sees the
    // nearest point that lands on it: the trial disparities between the
    // map's least and largest, half a sample's move apart, each read where
    // it would have come from and kept when the map holds about it there
    // too (within a trial, so that a surface whose disparity changes along
    // the way is found as well). Where none lands, the frame sees what the
    // map's camera does not, behind a nearer edge: the farthest of the
    // points read.
    const auto range = std::minmax_element(view.disparity, view.disparity + std::size_t(view.width) * view.height);
    const double least = std::isfinite(*range.first) ? *range.first : 0.0;
    const double largest = std::isfinite(*range.second) ? *range.second : 0.0;
    const double reach = std::max(std::abs(du), std::abs(rowShift * dv));
    const auto trials = std::int32_t(std::min(4096.0, std::ceil(2.0 * (largest - least) * reach)) + 1.0);
    const double spacing = (largest - least) / trials;
    const auto moved = [&](double S, double T) {
        constexpr double kNone = -std::numeric_limits<double>::infinity();
        double nearest = kNone, farthest = -kNone;
        for (std::int32_t k = 0; k <= trials; ++k) {
            const double trial = least + spacing * k;
            const double found = ReadMap(view, S - trial * du, T - rowShift * trial * dv, interpolate);
            if (std::abs(found - trial) <= spacing) nearest = std::max(nearest, found);
            farthest = std::min(farthest, found);
        }
        return float(nearest > kNone ? nearest : farthest);
    };

    std::vector<float> pixels(std::size_t(width) * std::size_t(height));
    std::size_t p = 0;
    for (std::int32_t i = 0; i < height; ++i) {
        // The pinhole lookup's sample position, as a pass forms it.
        const auto t = static_cast<float>(i / double(height));
        const auto T = static_cast<float>((lf.tCount - 1.0) * (1.0 - double(t)));
        for (std::int32_t j = 0; j < width; ++j, ++p) {
            const auto s = static_cast<float>(j / double(width));
            const auto S = static_cast<float>((lf.sCount - 1.0) * double(s));
            pixels[p] = du == 0.0 && dv == 0.0 ? ReadMap(view, S, T, interpolate) : moved(S, T);
        }
    }
    return pixels;
}

double AllInFocusStep(const CLightField& lf, const ViewSettings& settings, std::int32_t width, std::int32_t height) {
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    if (settings.depthOfFieldEnabled == 0 || width <= 0 || height <= 0 || lf.sCount < 2 || lf.tCount < 2)
        return kInfinite;
    // The aperture's radius in camera steps, as a pass draws its points,
    // and the blur a disparity error of one leaves at its rim, in samples
    // along each axis, then in output pixels.
    const float aperture = settings.depthOfField * lf.apertureScale;
    const double radius = std::abs(double(static_cast<float>((double(lf.apertureScale) / double(aperture)) * 0.5)));
    const double across = radius * (lf.uCount - 1.0) * (width / (lf.sCount - 1.0));
    const double down = radius * (lf.vCount - 1.0) * std::abs(RowShiftPerDisparity(lf)) * (height / (lf.tCount - 1.0));
    const double blur = std::max(across, down);
    return std::isfinite(blur) && blur > 0.0 ? kAllInFocusRimBlur / blur : kInfinite;
}

std::vector<double> FocusStack(const FocusSpan& span) {
    const double width = span.to - span.from;
    if (!(width > 0.0) || !std::isfinite(width) || !(span.step > 0.0) || !std::isfinite(span.step)) return {span.from};
    const double steps = std::ceil(width / span.step - 1e-9);
    const std::size_t frames = std::size_t(std::clamp(steps, 1.0, double(kMaxStackFrames - 1))) + 1;
    std::vector<double> stack(frames);
    for (std::size_t k = 0; k < frames; ++k)
        stack[k] = k + 1 == frames ? span.to : span.from + width * double(k) / double(frames - 1);
    return stack;
}

AllInFocusRenderer::AllInFocusRenderer(std::int32_t width, std::int32_t height, int threads) {
    // The converged renderer refuses absurd sizes itself; its frame, the
    // sums and the tables of a stack take some 40 bytes a pixel more.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxPixels) return;
    try {
        m_frame.resize(std::size_t(width) * std::size_t(height));
        m_converged = std::make_unique<ConvergedRenderer>(width, height, threads);
    } catch (const std::bad_alloc&) {
        m_frame = std::vector<Rgb8>();
        m_converged.reset();
        return;
    }
    m_width = width;
    m_height = height;
}

AllInFocusRenderer::~AllInFocusRenderer() = default;

AllInFocusRenderer::Frame AllInFocusRenderer::GetFrame() const {
    return Frame{m_hasFrame ? m_frame.data() : nullptr, m_width, m_height};
}

bool AllInFocusRenderer::Render(const CLightField& lf, const ViewSettings& settings,
                                const std::vector<float>& pixelDisparity, const FocusSpan& span,
                                const Progress& progress) {
    m_hasFrame = false;
    m_framesRendered = m_stackFrames = 0;
    const std::size_t n = m_frame.size();
    if (!m_converged || pixelDisparity.size() != n) return false;
    try {
        // Each pixel's place in the stack: the frame below its disparity
        // and its blend towards the next one.
        const std::vector<double> stack = FocusStack(span);
        m_stackFrames = stack.size();
        const double gap = stack.size() > 1 ? stack[1] - stack[0] : 1.0;
        const auto last = std::int32_t(stack.size()) - 1;
        std::vector<std::int32_t> below(n);
        std::vector<float> blend(n);
        std::vector<std::size_t> counts(stack.size() + 1, 0);
        for (std::size_t p = 0; p < n; ++p) {
            const double d = pixelDisparity[p];
            const double x = std::isfinite(d) ? std::clamp((d - stack[0]) / gap, 0.0, double(last)) : 0.0;
            const auto k = std::min(std::int32_t(x), std::max(last - 1, 0));
            below[p] = k;
            blend[p] = float(x - k);
            ++counts[std::size_t(k) + 1];
        }
        // The pixels bucketed by the frame below them, so that each frame
        // visits only its own pixels and those of the bucket before.
        for (std::size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
        std::vector<std::size_t> order(n);
        std::vector<std::size_t> next(counts.begin(), counts.end() - 1);
        for (std::size_t p = 0; p < n; ++p) order[next[std::size_t(below[p])]++] = p;
        const auto bucket = [&](std::int32_t k, std::size_t& begin, std::size_t& end) {
            begin = k >= 0 && k < std::int32_t(stack.size()) ? counts[std::size_t(k)] : 0;
            end = k >= 0 && k < std::int32_t(stack.size()) ? counts[std::size_t(k) + 1] : 0;
        };

        // The frames some pixel takes a share of.
        std::vector<bool> needed(stack.size(), false);
        for (std::size_t p = 0; p < n; ++p) {
            if (blend[p] < 1.0f) needed[std::size_t(below[p])] = true;
            if (blend[p] > 0.0f) needed[std::size_t(below[p]) + 1] = true;
        }
        const auto total = std::size_t(std::count(needed.begin(), needed.end(), true));

        // Each needed frame rendered at its focus and added in with its
        // pixels' shares.
        const FocusTerms terms = FocusTermsOf(lf);
        std::vector<float> sums(3 * n, 0.0f);
        ViewSettings frameSettings = settings;
        for (std::int32_t k = 0; k <= last; ++k) {
            if (!needed[std::size_t(k)]) continue;
            if (progress) progress(m_framesRendered, total);
            // A header that focuses no disparity gives a focal distance of
            // 0 or none, at which every lookup would miss; its frames are
            // alike at any focus, so they keep the still's.
            const auto focus = static_cast<float>(FocalDistanceOfDisparity(terms, stack[std::size_t(k)]));
            frameSettings.focalDistance = focus != 0.0f && !std::isnan(focus) ? focus : settings.focalDistance;
            if (!m_converged->Render(lf, frameSettings)) return false;
            const Rgb8* frame = m_converged->GetFrame().pixels;
            const auto add = [&](std::size_t p, float share) {
                sums[3 * p] += share * frame[p].r;
                sums[3 * p + 1] += share * frame[p].g;
                sums[3 * p + 2] += share * frame[p].b;
            };
            std::size_t begin = 0, end = 0;
            bucket(k, begin, end);
            for (std::size_t i = begin; i < end; ++i) add(order[i], 1.0f - blend[order[i]]);
            bucket(k - 1, begin, end);
            for (std::size_t i = begin; i < end; ++i) add(order[i], blend[order[i]]);
            ++m_framesRendered;
        }

        for (std::size_t p = 0; p < n; ++p) {
            const auto channel = [&](float sum) { return std::uint8_t(std::clamp(std::lround(sum), 0L, 255L)); };
            m_frame[p] = Rgb8{channel(sums[3 * p]), channel(sums[3 * p + 1]), channel(sums[3 * p + 2])};
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return m_hasFrame = true;
}
