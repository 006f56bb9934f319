#include "import/LayoutDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace {

// A period is taken when the profile moved by it correlates with itself at
// least this well, and by this much better than moved one pixel more or less:
// a photograph's profile correlates with itself at every short lag, smoothly.
constexpr double kMinCorrelation = 0.5;
constexpr double kMinSharpness = 0.1;
// A shorter lag that divides the best one stands for it when it correlates
// nearly as well: a lenslet image's profile repeats at every multiple of its
// pitch alike.
constexpr double kHarmonicTolerance = 0.15;
// Every lag up to this is tried; beyond it, only those that tile the axis
// into up to kMaxDetectedSide views: the work stays linear in the axis.
constexpr std::int32_t kDenseLags = 1024;
// The fewest profile entries two profiles moved by a lag must share.
constexpr std::int32_t kMinOverlap = 4;

int Difference(const Rgb8& a, const Rgb8& b) {
    return std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b));
}

// The Pearson correlation of the profile with itself moved by each lag,
// over the entries both cover; NaN for lags not tried.
std::vector<double> Autocorrelation(const std::vector<double>& profile, std::int32_t longestLag,
                                    const std::vector<bool>& tried) {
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
    std::vector<double> r(std::size_t(longestLag) + 2, std::nan(""));
    for (std::int32_t lag = 1; lag <= longestLag + 1; ++lag) {
        if (!tried[std::size_t(lag)]) continue;
        const std::size_t count = m - std::size_t(lag);
        double cross = 0.0;
        for (std::size_t i = 0; i < count; ++i) cross += p[i] * p[i + std::size_t(lag)];
        const double n = double(count);
        const double meanA = sums[count] / n, meanB = (sums[m] - sums[std::size_t(lag)]) / n;
        const double varA = squares[count] / n - meanA * meanA;
        const double varB = (squares[m] - squares[std::size_t(lag)]) / n - meanB * meanB;
        const double cov = cross / n - meanA * meanB;
        // A flat stretch has no correlation to speak of.
        const double scale = std::sqrt(std::max(varA, 0.0) * std::max(varB, 0.0));
        r[std::size_t(lag)] = scale > 1e-12 ? cov / scale : 0.0;
    }
    return r;
}

}  // namespace

std::int32_t StrongestPeriod(const std::vector<double>& profile) {
    const std::int32_t m = std::int32_t(profile.size());
    // The axis is one entry longer than its profile of boundaries; a lag of
    // half the axis (two views) needs its neighbour one longer.
    const std::int32_t axis = m + 1;
    const std::int32_t longestLag = std::min(axis / 2, m - kMinOverlap - 1);
    if (longestLag < 2) return 0;

    // The lags to try, with the neighbours of each to tell a peak.
    std::vector<bool> tried(std::size_t(longestLag) + 2, false);
    const auto tryAround = [&](std::int32_t lag) {
        for (std::int32_t l = lag - 1; l <= lag + 1; ++l)
            if (l >= 1 && l <= longestLag + 1 && m - l >= kMinOverlap) tried[std::size_t(l)] = true;
    };
    for (std::int32_t lag = 1; lag <= std::min(longestLag, kDenseLags); ++lag) tryAround(lag);
    for (std::int32_t views = 2; views <= kMaxDetectedSide; ++views)
        if (axis % views == 0 && axis / views <= longestLag) tryAround(axis / views);
    const std::vector<double> r = Autocorrelation(profile, longestLag, tried);

    // A peak: clearly correlated, and better than both its neighbours by a margin.
    const auto peak = [&](std::int32_t lag) {
        if (lag < 2 || lag > longestLag) return false;
        const double here = r[std::size_t(lag)], before = r[std::size_t(lag) - 1], after = r[std::size_t(lag) + 1];
        if (std::isnan(here) || std::isnan(before) || std::isnan(after)) return false;
        return here >= kMinCorrelation && here - std::max(before, after) >= kMinSharpness;
    };
    if (std::getenv("LDDBG")) {
        std::fprintf(stderr, "m=%d:", m);
        for (std::int32_t lag = 1; lag <= std::min(longestLag, 40); ++lag) std::fprintf(stderr, " %d:%.2f", lag, r[std::size_t(lag)]);
        std::fprintf(stderr, "\n");
    }
    std::int32_t best = 0;
    for (std::int32_t lag = 2; lag <= longestLag; ++lag)
        if (peak(lag) && (best == 0 || r[std::size_t(lag)] > r[std::size_t(best)])) best = lag;
    if (best == 0) return 0;
    for (std::int32_t lag = 2; lag < best; ++lag)
        if (best % lag == 0 && peak(lag) && r[std::size_t(lag)] >= r[std::size_t(best)] - kHarmonicTolerance)
            return lag;
    return best;
}

LayoutDetector::LayoutDetector(std::int32_t width, std::int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_previous(std::size_t(m_width)),
      m_across(std::size_t(std::max(m_width - 1, 0)), 0.0),
      m_down(std::size_t(std::max(m_height - 1, 0)), 0.0) {}

void LayoutDetector::AddRow(const Rgb8* pixels) {
    if (m_rowsAdded >= m_height) return;
    double across = 0.0;
    for (std::int32_t x = 0; x + 1 < m_width; ++x) {
        const int d = Difference(pixels[x], pixels[x + 1]);
        m_across[std::size_t(x)] += d;
    }
    if (m_rowsAdded > 0) {
        for (std::int32_t x = 0; x < m_width; ++x) across += Difference(m_previous[std::size_t(x)], pixels[x]);
        m_down[std::size_t(m_rowsAdded - 1)] = across;
    }
    std::copy(pixels, pixels + m_width, m_previous.begin());
    ++m_rowsAdded;
}

DetectedLayout LayoutDetector::Finish() const {
    DetectedLayout found;
    if (m_rowsAdded != m_height) return found;
    const std::int32_t across = StrongestPeriod(m_across), down = StrongestPeriod(m_down);
    if (across == 0 || down == 0) return found;
    // Square lenses, more of them along each side than pixels in one: a
    // light field has more pixels per view than it has cameras.
    if (across == down && across <= kMaxDetectedSide && m_width / across > across && m_height / across > across) {
        found.kind = DetectedLayout::Kind::Lenslet;
        found.pitch = across;
        return found;
    }
    // Views that fill the image exactly.
    const std::int32_t columns = m_width / across, rows = m_height / down;
    if (m_width % across == 0 && m_height % down == 0 && columns >= 2 && rows >= 2 && columns <= kMaxDetectedSide &&
        rows <= kMaxDetectedSide) {
        found.kind = DetectedLayout::Kind::Mosaic;
        found.columns = columns;
        found.rows = rows;
    }
    return found;
}

DetectedLayout DetectLayout(const Rgb8* pixels, std::int32_t width, std::int32_t height) {
    LayoutDetector detector(width, height);
    for (std::int32_t y = 0; y < height; ++y) detector.AddRow(pixels + std::size_t(y) * std::size_t(width));
    return detector.Finish();
}
