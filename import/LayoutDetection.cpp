#include "import/LayoutDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// A lenslet image's lens edges: the boundary between lenses stands out by
// this factor, in the mean difference across it, over every other boundary
// in the lens.
constexpr double kMinEdgeContrast = 1.35;
// And it does so at the same boundary along the whole axis: the parts of
// the axis where that boundary stands out outweigh by this factor those
// where another one does. A texture's edges repeat too, but rarely at a whole
// number of pixels: from one part to the next they move to another boundary.
constexpr int kEdgeParts = 4;
constexpr double kMinEdgeAgreement = 2.0;
// A lenslet image whose lenses darken towards their rims (vignetting, or
// the weight of a decoded image): its brightness, summed across the other
// axis, repeats with the pitch, and that periodic part holds at least this
// share of the profile's variance (a photograph's or noise's a few hundredths).
constexpr double kMinShadedShare = 0.3;
// Two pixels a lens repeat as any texture at its finest does.
constexpr std::int32_t kMinDetectedPitch = 3;
// The smallest view of a mosaic found: smaller ones repeat as textures do.
constexpr std::int32_t kMinViewSize = 8;
// A mosaic moved by one view differs from itself by at most this part of
// what it differs when moved a little further: the views are one scene.
constexpr double kMaxTileDifference = 0.7;
// About this many pixels are compared for each lag a mosaic is moved by.
constexpr std::int64_t kComparedPixels = 1 << 16;
// Images of more pixels are not kept for the comparison: only their profiles.
constexpr std::int64_t kMaxKeptPixels = std::int64_t(64) << 20;

int Difference(const Rgb8& a, const Rgb8& b) {
    return std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b));
}

// The boundary of each period pitch whose mean over profile entries
// [first, last) stands out most, and by what factor over the next one.
struct LensEdge {
    std::int32_t phase = 0;
    double contrast = 0.0;
};
LensEdge FoldedEdge(const std::vector<double>& profile, std::size_t first, std::size_t last, std::int32_t pitch) {
    std::vector<double> sums(std::size_t(pitch), 0.0);
    std::vector<std::int32_t> counts(std::size_t(pitch), 0);
    for (std::size_t i = first; i < last; ++i) {
        sums[i % std::size_t(pitch)] += profile[i];
        ++counts[i % std::size_t(pitch)];
    }
    LensEdge edge;
    double most = 0.0, second = 0.0;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const double mean = counts[k] > 0 ? sums[k] / counts[k] : 0.0;
        if (mean > most) {
            second = most;
            most = mean;
            edge.phase = std::int32_t(k);
        } else {
            second = std::max(second, mean);
        }
    }
    edge.contrast = second > 0.0 ? most / second : 0.0;
    return edge;
}

// How far a view's features may move from one camera to the next, at most,
// in pixels: what a match may lie off a view's size.
std::int32_t ParallaxOf(std::int32_t size) { return 1 + std::min(size / 8, 16); }

}  // namespace

std::int32_t LensPitch(const std::vector<double>& profile) {
    // Of the pitches with more lenses along the axis than pixels in one, the
    // one whose lens edges stand out most, at one boundary in every part.
    const std::int32_t axis = std::int32_t(profile.size()) + 1;
    std::int32_t pitch = 0;
    double best = kMinEdgeContrast;
    for (std::int32_t p = kMinDetectedPitch; p <= kMaxDetectedSide && axis / p > p; ++p) {
        const LensEdge whole = FoldedEdge(profile, 0, profile.size(), p);
        if (whole.contrast < best) continue;
        // Each part whole lenses long.
        const std::int32_t lenses = std::int32_t(profile.size()) / p;
        const std::int32_t parts = std::max(1, std::min(kEdgeParts, lenses / 2));
        // Each part votes for the boundary that stands out in it, by how much
        // it does: a flat stretch hardly votes, a texture's drifting edges
        // split their votes between boundaries.
        double agree = 0.0, disagree = 0.0;
        for (std::int32_t k = 0; k < parts; ++k) {
            const std::size_t first = std::size_t(lenses * k / parts) * std::size_t(p);
            const std::size_t last = std::size_t(lenses * (k + 1) / parts) * std::size_t(p);
            const LensEdge edge = FoldedEdge(profile, first, last, p);
            (edge.phase == whole.phase ? agree : disagree) += std::max(edge.contrast - 1.0, 0.0);
        }
        if (agree > kMinEdgeAgreement * disagree) {
            best = whole.contrast;
            pitch = p;
        }
    }
    return pitch;
}

std::int32_t ShadedPitch(const std::vector<double>& brightness) {
    // The shortest pitch whose periodic part, the mean of each boundary's
    // phase, holds enough of the variance: a multiple of the pitch holds as
    // much, a fraction of it little.
    const std::int32_t axis = std::int32_t(brightness.size());
    if (axis < 2) return 0;
    double mean = 0.0;
    for (double b : brightness) mean += b;
    mean /= double(axis);
    double total = 0.0;
    for (double b : brightness) total += (b - mean) * (b - mean);
    if (total <= 0.0) return 0;
    for (std::int32_t p = kMinDetectedPitch; p <= kMaxDetectedSide && axis / p > p; ++p) {
        std::vector<double> sums(std::size_t(p), 0.0);
        std::vector<std::int32_t> counts(std::size_t(p), 0);
        for (std::size_t i = 0; i < brightness.size(); ++i) {
            sums[i % std::size_t(p)] += brightness[i];
            ++counts[i % std::size_t(p)];
        }
        double periodic = 0.0;
        for (std::size_t k = 0; k < sums.size(); ++k) {
            const double phase = sums[k] / counts[k] - mean;
            periodic += counts[k] * phase * phase;
        }
        if (periodic >= kMinShadedShare * total) return p;
    }
    return 0;
}

namespace {

// The most views that tile the axis exactly, each at least kMinViewSize
// pixels and as many as there are views, where the image moved by one view
// (difference(lag) is its mean difference from itself moved by lag) matches
// itself best, give or take parallax, and much better than moved a little
// further either way: the seams fall on whole multiples of the view's size,
// and moved by a view every view lands on the next camera's.
std::int32_t MosaicViews(std::int32_t axis, const std::function<double(std::int32_t)>& moved) {
    // Each lag is compared once, however many view sizes ask for it.
    std::vector<double> known(std::size_t(axis), -1.0);
    const auto difference = [&](std::int32_t lag) {
        double& d = known[std::size_t(lag)];
        if (d < 0.0) d = moved(lag);
        return d;
    };
    for (std::int32_t views = kMaxDetectedSide; views >= 2; --views) {
        const std::int32_t size = axis / views;
        if (axis % views != 0 || size < std::max(views, kMinViewSize)) continue;
        // The best match within parallax of the view's size, much better
        // than the matches further off, and no match there better: the inner
        // lags first, as most sizes fail on them.
        const std::int32_t parallax = ParallaxOf(size);
        const double off = std::max(difference(size - 2 * parallax), difference(size + 2 * parallax));
        double best = difference(size);
        for (std::int32_t lag = size - parallax; lag <= size + parallax; ++lag) best = std::min(best, difference(lag));
        if (best > kMaxTileDifference * off) continue;
        bool bestNear = true;
        for (std::int32_t lag = size - 2 * parallax; lag <= size + 2 * parallax && bestNear; ++lag)
            if (std::abs(lag - size) > parallax && difference(lag) < best) bestNear = false;
        if (!bestNear) continue;
        // No other view size near it matches better.
        const double atSize = difference(size);
        bool nearest = true;
        for (std::int32_t v = 2; v <= kMaxDetectedSide; ++v)
            if (v != views && axis % v == 0 && std::abs(axis / v - size) <= 2 * parallax &&
                difference(axis / v) < atSize)
                nearest = false;
        // Nor does the image repeat at a whole fraction of the size, as a
        // lenslet image does at its pitch and every multiple of it.
        for (std::int32_t part = 2; part <= size / 2 && nearest; ++part)
            if (size % part == 0 && difference(size / part) <= atSize) nearest = false;
        if (nearest) return views;
    }
    return 0;
}

}  // namespace

LayoutDetector::LayoutDetector(std::int32_t width, std::int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_previous(std::size_t(m_width)),
      m_across(std::size_t(std::max(m_width - 1, 0)), 0.0),
      m_down(std::size_t(std::max(m_height - 1, 0)), 0.0),
      m_brightAcross(std::size_t(m_width), 0.0),
      m_brightDown(std::size_t(m_height), 0.0) {
    if (std::int64_t(m_width) * m_height <= kMaxKeptPixels)
        m_grey.reserve(std::size_t(m_width) * std::size_t(m_height));
}

void LayoutDetector::AddRow(const Rgb8* pixels) {
    if (m_rowsAdded >= m_height) return;
    for (std::int32_t x = 0; x + 1 < m_width; ++x) m_across[std::size_t(x)] += Difference(pixels[x], pixels[x + 1]);
    double bright = 0.0;
    for (std::int32_t x = 0; x < m_width; ++x) {
        const int b = int(pixels[x].r) + int(pixels[x].g) + int(pixels[x].b);
        m_brightAcross[std::size_t(x)] += b;
        bright += b;
    }
    m_brightDown[std::size_t(m_rowsAdded)] = bright;
    if (m_rowsAdded > 0) {
        double down = 0.0;
        for (std::int32_t x = 0; x < m_width; ++x) down += Difference(m_previous[std::size_t(x)], pixels[x]);
        m_down[std::size_t(m_rowsAdded - 1)] = down;
    }
    std::copy(pixels, pixels + m_width, m_previous.begin());
    if (std::int64_t(m_width) * m_height <= kMaxKeptPixels)
        for (std::int32_t x = 0; x < m_width; ++x)
            m_grey.push_back(std::uint8_t((pixels[x].r * 77 + pixels[x].g * 150 + pixels[x].b * 29) >> 8));
    ++m_rowsAdded;
}

DetectedLayout LayoutDetector::Finish() const {
    DetectedLayout found;
    if (m_rowsAdded != m_height) return found;
    // Views that tile the image exactly, each more pixels across than there
    // are views. A lenslet image never passes for one: it tiles into its
    // lenses, but it has more of them than pixels in one.
    if (!m_grey.empty()) {
        const std::int32_t columns = MosaicViews(m_width, [this](std::int32_t lag) { return ShiftDifference(lag, 0); });
        const std::int32_t rows = MosaicViews(m_height, [this](std::int32_t lag) { return ShiftDifference(0, lag); });
        if (columns != 0 && rows != 0) {
            found.kind = DetectedLayout::Kind::Mosaic;
            found.columns = columns;
            found.rows = rows;
            return found;
        }
    }
    // Square lenses whose edges stand out or whose rims are darker, more
    // lenses along each side than pixels across one.
    const auto pitchOf = [](const std::vector<double>& edges, const std::vector<double>& brightness) {
        const std::int32_t pitch = LensPitch(edges);
        return pitch != 0 ? pitch : ShadedPitch(brightness);
    };
    const std::int32_t pitch = pitchOf(m_across, m_brightAcross);
    if (pitch != 0 && pitch == pitchOf(m_down, m_brightDown)) {
        found.kind = DetectedLayout::Kind::Lenslet;
        found.pitch = pitch;
    }
    return found;
}

double LayoutDetector::ShiftDifference(std::int32_t dx, std::int32_t dy) const {
    // Over a sparse grid of the pixels both cover.
    const std::int32_t w = m_width - dx, h = m_height - dy;
    if (w <= 0 || h <= 0) return 0.0;
    const std::int32_t step =
        std::max<std::int32_t>(1, std::int32_t(std::sqrt(double(w) * double(h) / double(kComparedPixels))));
    std::int64_t sum = 0, count = 0;
    for (std::int32_t y = 0; y < h; y += step) {
        const std::uint8_t* row = m_grey.data() + std::size_t(y) * std::size_t(m_width);
        const std::uint8_t* moved = row + std::size_t(dy) * std::size_t(m_width) + std::size_t(dx);
        for (std::int32_t x = 0; x < w; x += step) {
            sum += std::abs(int(row[x]) - int(moved[x]));
            ++count;
        }
    }
    return count > 0 ? double(sum) / double(count) : 0.0;
}

DetectedLayout DetectLayout(const Rgb8* pixels, std::int32_t width, std::int32_t height) {
    LayoutDetector detector(width, height);
    for (std::int32_t y = 0; y < height; ++y) detector.AddRow(pixels + std::size_t(y) * std::size_t(width));
    return detector.Finish();
}
