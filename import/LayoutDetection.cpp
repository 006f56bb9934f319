#include "import/LayoutDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// A lag is a peak of the autocorrelation when the profile moved by it
// correlates at least this well with itself, no worse than moved one pixel
// less or more, and by this margin better than moved two pixels less or
// more: a photograph's profile correlates with itself smoothly, at every
// short lag. Parallax spreads a peak over two lags (a plane of disparity 1
// repeats one pixel short of the period), hence the margin two lags away.
constexpr double kMinCorrelation = 0.4;
constexpr double kMinProminence = 0.1;
// A shorter peak near a whole fraction of the best stands for it when it
// correlates nearly as well: a profile repeats at every multiple of its
// period alike, a little less well as parallax adds up.
constexpr double kHarmonicTolerance = 0.15;
// A lenslet image's lens edges: the boundary between lenses stands out by
// this factor, in the mean difference across it, over every other boundary
// in the lens. A periodic texture in a photograph correlates with itself too,
// but has more than one edge a period, or soft ones.
constexpr double kMinEdgeContrast = 1.35;
// Every lag up to this is tried; beyond it, only those near a mosaic's view
// size: the work stays linear in the length of the axis.
constexpr std::int32_t kDenseLags = 1024;
// The fewest profile entries a profile and its moved copy must share.
constexpr std::int32_t kMinOverlap = 4;
// The smallest view of a mosaic found: smaller ones repeat as textures do.
constexpr std::int32_t kMinViewSize = 8;
// A mosaic moved by one view differs from itself by at most this part of
// what it differs when moved a little further: the views are one scene.
constexpr double kMaxTileDifference = 0.7;
// About this many pixels are compared for each lag a mosaic is moved by.
constexpr std::int64_t kComparedPixels = 1 << 18;
// Images of more pixels are not kept for the comparison: only their profiles.
constexpr std::int64_t kMaxKeptPixels = std::int64_t(64) << 20;

int Difference(const Rgb8& a, const Rgb8& b) {
    return std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b));
}

// The Pearson correlation of the profile with itself moved by each lag,
// over the entries both cover; NaN for lags not tried.
std::vector<double> Autocorrelation(const std::vector<double>& profile, const std::vector<bool>& tried) {
    const std::size_t m = profile.size();
    // Centred first, so that the sums below do not cancel.
    double mean = 0.0;
    for (double p : profile) mean += p;
    mean /= double(m);
    std::vector<double> p(m), sums(m + 1, 0.0), squares(m + 1, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        p[i] = profile[i] - mean;
        sums[i + 1] = sums[i] + p[i];
        squares[i + 1] = squares[i] + p[i] * p[i];
    }
    std::vector<double> r(tried.size(), std::nan(""));
    for (std::size_t lag = 1; lag < tried.size(); ++lag) {
        if (!tried[lag]) continue;
        const std::size_t count = m - lag;
        double cross = 0.0;
        for (std::size_t i = 0; i < count; ++i) cross += p[i] * p[i + lag];
        const double n = double(count);
        const double meanA = sums[count] / n, meanB = (sums[m] - sums[lag]) / n;
        const double varA = squares[count] / n - meanA * meanA;
        const double varB = (squares[m] - squares[lag]) / n - meanB * meanB;
        // A flat stretch has no correlation to speak of.
        const double scale = std::sqrt(std::max(varA, 0.0) * std::max(varB, 0.0));
        r[lag] = scale > 1e-9 * (1.0 + mean * mean) ? (cross / n - meanA * meanB) / scale : 0.0;
    }
    return r;
}

// How much the most different boundary of each period stands out: its mean
// over the profile folded by period, against the next one's.
double EdgeContrast(const std::vector<double>& profile, std::int32_t period) {
    std::vector<double> sums(std::size_t(period), 0.0);
    std::vector<std::int32_t> counts(std::size_t(period), 0);
    for (std::size_t i = 0; i < profile.size(); ++i) {
        sums[i % std::size_t(period)] += profile[i];
        ++counts[i % std::size_t(period)];
    }
    double edge = 0.0, second = 0.0;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const double mean = counts[k] > 0 ? sums[k] / counts[k] : 0.0;
        if (mean > edge) {
            second = edge;
            edge = mean;
        } else {
            second = std::max(second, mean);
        }
    }
    return second > 0.0 ? edge / second : 0.0;
}

// How far a view's features may move from one camera to the next, at most,
// in pixels: what a match may lie off a view's size.
std::int32_t ParallaxOf(std::int32_t size) { return 1 + std::min(size / 8, 16); }

// Whether the whole number part times lag is within parallax of best.
bool NearMultiple(std::int32_t lag, std::int32_t best) {
    const std::int32_t times = (best + lag / 2) / lag;
    return times >= 1 && std::abs(best - times * lag) <= times;
}

// Whether the autocorrelation r peaks at lag: clearly correlated, no worse
// than either neighbour, and by a margin better than two lags away.
bool IsPeak(const std::vector<double>& r, std::int32_t lag) {
    if (lag < 3 || std::size_t(lag) + 2 >= r.size()) return false;
    const auto at = [&](std::int32_t l) { return r[std::size_t(l)]; };
    for (std::int32_t l = lag - 2; l <= lag + 2; ++l)
        if (std::isnan(at(l))) return false;
    return at(lag) >= kMinCorrelation && at(lag) >= std::max(at(lag - 1), at(lag + 1)) &&
           at(lag) - std::max(at(lag - 2), at(lag + 2)) >= kMinProminence;
}

}  // namespace

std::vector<double> ProfileAutocorrelation(const std::vector<double>& profile) {
    const std::int32_t m = std::int32_t(profile.size());
    // The axis is one pixel longer than its profile of boundaries. Two views
    // side by side repeat at half the axis, give or take their parallax.
    const std::int32_t axis = m + 1;
    const std::int32_t longest = std::min(axis / 2 + ParallaxOf(axis / 2) + 2, m - kMinOverlap);
    if (longest < 5) return {};
    // Every lag up to kDenseLags, then those near a mosaic's view size.
    std::vector<bool> tried(std::size_t(longest) + 1, false);
    const auto tryAround = [&](std::int32_t lag, std::int32_t margin) {
        for (std::int32_t l = std::max(lag - margin, 1); l <= std::min(lag + margin, longest); ++l)
            tried[std::size_t(l)] = true;
    };
    for (std::int32_t lag = 1; lag <= std::min(longest, kDenseLags); ++lag) tryAround(lag, 0);
    for (std::int32_t views = 2; views <= kMaxDetectedSide; ++views)
        tryAround(axis / views, ParallaxOf(axis / views) + 2);
    return Autocorrelation(profile, tried);
}

std::int32_t StrongestPeriod(const std::vector<double>& r) {
    std::int32_t best = 0;
    for (std::int32_t lag = 3; std::size_t(lag) < r.size(); ++lag)
        if (IsPeak(r, lag) && (best == 0 || r[std::size_t(lag)] > r[std::size_t(best)])) best = lag;
    if (best == 0) return 0;
    for (std::int32_t lag = 3; lag < best; ++lag)
        if (IsPeak(r, lag) && NearMultiple(lag, best) && r[std::size_t(lag)] >= r[std::size_t(best)] - kHarmonicTolerance)
            return lag;
    return best;
}

std::int32_t LensPitch(const std::vector<double>& profile, std::int32_t period) {
    // The pitches whose multiples the period could be, give or take parallax:
    // the one whose lens edges stand out most.
    const std::int32_t axis = std::int32_t(profile.size()) + 1;
    std::int32_t pitch = 0;
    double contrast = kMinEdgeContrast;
    for (std::int32_t p = 2; p <= std::min(period + 1, kMaxDetectedSide); ++p) {
        if (!NearMultiple(p, period) || axis / p <= p) continue;
        const double c = EdgeContrast(profile, p);
        if (c >= contrast) {
            contrast = c;
            pitch = p;
        }
    }
    return pitch;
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
        // The best match near the view's size, the nearest view size to it
        // this one, and much better than the matches further off.
        const std::int32_t parallax = ParallaxOf(size);
        std::int32_t bestLag = 0;
        double best = 0.0;
        for (std::int32_t lag = size - 2 * parallax; lag <= size + 2 * parallax; ++lag) {
            const double d = difference(lag);
            if (bestLag == 0 || d < best) {
                bestLag = lag;
                best = d;
            }
        }
        const double off = std::max(difference(size - 2 * parallax), difference(size + 2 * parallax));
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
        if (nearest && std::abs(bestLag - size) <= parallax && best <= kMaxTileDifference * off) return views;
    }
    return 0;
}

}  // namespace

LayoutDetector::LayoutDetector(std::int32_t width, std::int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_previous(std::size_t(m_width)),
      m_across(std::size_t(std::max(m_width - 1, 0)), 0.0),
      m_down(std::size_t(std::max(m_height - 1, 0)), 0.0) {
    if (std::int64_t(m_width) * m_height <= kMaxKeptPixels) m_grey.reserve(std::size_t(m_width) * std::size_t(m_height));
}

void LayoutDetector::AddRow(const Rgb8* pixels) {
    if (m_rowsAdded >= m_height) return;
    for (std::int32_t x = 0; x + 1 < m_width; ++x) m_across[std::size_t(x)] += Difference(pixels[x], pixels[x + 1]);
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
    // Square lenses whose edges stand out, more lenses along each side than
    // pixels across one.
    const std::int32_t across = StrongestPeriod(ProfileAutocorrelation(m_across));
    const std::int32_t down = StrongestPeriod(ProfileAutocorrelation(m_down));
    const std::int32_t pitch = across != 0 ? LensPitch(m_across, across) : 0;
    if (pitch != 0 && down != 0 && pitch == LensPitch(m_down, down)) {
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
