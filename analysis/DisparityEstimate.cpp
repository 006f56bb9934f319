#include "analysis/DisparityEstimate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <thread>

namespace {

constexpr double kStep = 0.25;          // of a pixel as found, per camera step
constexpr std::int32_t kBoxRadius = 2;  // the cost is averaged over 5 x 5 reduced pixels
constexpr std::int32_t kBandRows = 16;  // rows of the reduced views a worker takes at a time
constexpr float kTextureFloor = 9.0f;   // grey levels squared: a rival minimum below this means no texture
constexpr float kClearRatio = 0.5f;     // the best cost at most this times any other minimum's
constexpr double kMinVoteShare = 0.02;  // of the swept pixels, for a range worth trusting
constexpr std::int32_t kMaxReducedSide = 256;
constexpr std::int32_t kMaxCamerasPerAxis = 9;

// Indices 0 to n - 1, at most kMaxCamerasPerAxis of them, both ends included.
std::vector<std::int32_t> SpreadIndices(std::int32_t n) {
    const std::int32_t k = std::min(n, kMaxCamerasPerAxis);
    if (k < 2) return {0};
    std::vector<std::int32_t> picked;
    for (std::int32_t i = 0; i < k; ++i) picked.push_back(std::int32_t(std::lround(double(i) * (n - 1) / (k - 1))));
    return picked;
}

// Where the sweep looks and how far it goes.
struct SweepGeometry {
    std::int32_t steps = 0;       // trial disparities (2 half + 1, centred on 0)
    std::int32_t half = 0;        // steps on each side of 0
    std::int32_t x0 = 0, x1 = 0;  // the swept columns of the reduced views
    std::int32_t y0 = 0, y1 = 0;  // and rows
    double Disparity(double k) const { return (k - half) * kStep; }
};

std::optional<SweepGeometry> PlanSweep(const SweepInput& in) {
    double maxX = 0.0, maxY = 0.0;
    for (const SweepView& v : in.views) {
        maxX = std::max(maxX, std::abs(v.x));
        maxY = std::max(maxY, std::abs(v.y));
    }
    // The outermost view moves by at most an eighth of the reduced size.
    double reach = 1e30;
    if (maxX > 0.0) reach = std::min(reach, in.width / (8.0 * maxX * in.scaleX));
    if (maxY > 0.0) reach = std::min(reach, in.height / (8.0 * maxY * in.scaleY));
    if (in.views.size() < 2 || reach >= 1e30) return std::nullopt;

    SweepGeometry g;
    g.half = std::int32_t(std::floor(reach / kStep));
    g.steps = 2 * g.half + 1;
    // A margin that keeps every shifted read, and the box around it, inside.
    const auto marginX = std::int32_t(std::ceil(g.half * kStep * maxX * in.scaleX)) + 1 + kBoxRadius;
    const auto marginY = std::int32_t(std::ceil(g.half * kStep * maxY * in.scaleY)) + 1 + kBoxRadius;
    g.x0 = marginX;
    g.x1 = in.width - marginX;
    g.y0 = marginY;
    g.y1 = in.height - marginY;
    if (g.half < 2 || g.x1 <= g.x0 || g.y1 <= g.y0) return std::nullopt;
    return g;
}

// Running box sum of radius kBoxRadius along a line of n values a stride apart.
void BoxFilterLine(float* line, std::int32_t n, std::size_t stride, std::vector<float>& scratch) {
    scratch.assign(std::size_t(n), 0.0f);
    float sum = 0.0f;
    const std::int32_t width = 2 * kBoxRadius + 1;
    for (std::int32_t i = 0; i < n; ++i) {
        sum += line[std::size_t(i) * stride];
        if (i >= width) sum -= line[std::size_t(i - width) * stride];
        if (i >= width - 1) scratch[std::size_t(i - kBoxRadius)] = sum / float(width * width);
    }
    for (std::int32_t i = kBoxRadius; i + kBoxRadius < n; ++i) line[std::size_t(i) * stride] = scratch[std::size_t(i)];
}

// One worker's share: the cost curves of a band of rows, and the votes of
// the pixels that match clearly.
class BandSweep {
public:
    BandSweep(const SweepInput& in, const SweepGeometry& g) : m_in(in), m_g(g) {}

    void Run(std::int32_t top, std::int32_t bottom, std::vector<double>& votes) {
        // The band with the box's reach around it.
        const std::int32_t left = m_g.x0 - kBoxRadius, right = m_g.x1 + kBoxRadius;
        const std::int32_t w = right - left, h = bottom - top + 2 * kBoxRadius;
        const std::size_t area = std::size_t(w) * std::size_t(h);
        m_costs.assign(area * std::size_t(m_g.steps), 0.0f);
        for (std::int32_t k = 0; k < m_g.steps; ++k)
            Cost(m_g.Disparity(k), left, top - kBoxRadius, w, h, &m_costs[area * std::size_t(k)]);

        // Each pixel of the band proper votes with its clear minimum.
        std::vector<float> curve(std::size_t(m_g.steps));
        for (std::int32_t y = kBoxRadius; y < h - kBoxRadius; ++y)
            for (std::int32_t x = kBoxRadius; x < w - kBoxRadius; ++x) {
                for (std::int32_t k = 0; k < m_g.steps; ++k)
                    curve[std::size_t(k)] = m_costs[area * std::size_t(k) + std::size_t(y) * std::size_t(w) + x];
                if (const std::optional<double> k = ClearMinimum(curve)) votes.push_back(m_g.Disparity(*k));
            }
    }

private:
    // The box-filtered variance across views at disparity d over a w x h
    // rectangle of the reduced views at (left, top).
    void Cost(double d, std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h, float* cost) {
        const std::size_t area = std::size_t(w) * std::size_t(h);
        m_sum.assign(area, 0.0f);
        m_squares.assign(area, 0.0f);
        for (const SweepView& view : m_in.views) {
            // The surface at disparity d sits, in this view, moved against the camera.
            const double px = -d * view.x * m_in.scaleX, py = d * view.y * m_in.scaleY;
            const auto ix = std::int32_t(std::floor(px)), iy = std::int32_t(std::floor(py));
            const auto fx = float(px - ix), fy = float(py - iy);
            const float w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy), w10 = (1 - fx) * fy, w11 = fx * fy;
            for (std::int32_t y = 0; y < h; ++y) {
                const float* a = &view.grey[std::size_t(top + y + iy) * std::size_t(m_in.width) + left + ix];
                const float* b = a + m_in.width;
                float* sum = &m_sum[std::size_t(y) * std::size_t(w)];
                float* squares = &m_squares[std::size_t(y) * std::size_t(w)];
                for (std::int32_t x = 0; x < w; ++x) {
                    const float v = w00 * a[x] + w01 * a[x + 1] + w10 * b[x] + w11 * b[x + 1];
                    sum[x] += v;
                    squares[x] += v * v;
                }
            }
        }
        const float n = float(m_in.views.size());
        for (std::size_t i = 0; i < area; ++i) {
            const float mean = m_sum[i] / n;
            cost[i] = std::max(0.0f, m_squares[i] / n - mean * mean);
        }
        for (std::int32_t y = 0; y < h; ++y) BoxFilterLine(cost + std::size_t(y) * std::size_t(w), w, 1, m_scratch);
        for (std::int32_t x = 0; x < w; ++x) BoxFilterLine(cost + x, h, std::size_t(w), m_scratch);
    }

    // The step of the curve's minimum, refined between steps by a parabola,
    // when the pixel is textured and no other minimum comes close.
    static std::optional<double> ClearMinimum(const std::vector<float>& c) {
        const auto n = std::int32_t(c.size());
        const auto best = std::int32_t(std::min_element(c.begin(), c.end()) - c.begin());
        if (best == 0 || best == n - 1) return std::nullopt;
        float rival = *std::max_element(c.begin(), c.end());
        for (std::int32_t k = 0; k < n; ++k) {
            if (std::abs(k - best) <= 1) continue;
            const bool lowest = (k == 0 || c[k] <= c[k - 1]) && (k == n - 1 || c[k] <= c[k + 1]);
            if (lowest) rival = std::min(rival, c[k]);
        }
        // A flat patch has no rival above the floor, nor does a valley with a flat bottom.
        if (rival < kTextureFloor || c[best] > kClearRatio * rival) return std::nullopt;
        const double below = c[best - 1], at = c[best], above = c[best + 1];
        const double curvature = below - 2.0 * at + above;
        const double shift = curvature > 0.0 ? std::clamp(0.5 * (below - above) / curvature, -0.5, 0.5) : 0.0;
        return best + shift;
    }

    const SweepInput& m_in;
    const SweepGeometry& m_g;
    std::vector<float> m_costs, m_sum, m_squares, m_scratch;
};

}  // namespace

std::vector<std::size_t> SweepCameras(std::int32_t columns, std::int32_t rows) {
    const std::int32_t centreColumn = (columns - 1) / 2, centreRow = (rows - 1) / 2;
    std::vector<std::size_t> cameras;
    for (std::int32_t column : SpreadIndices(columns))
        cameras.push_back(std::size_t(centreRow) * std::size_t(columns) + std::size_t(column));
    for (std::int32_t row : SpreadIndices(rows))
        cameras.push_back(std::size_t(row) * std::size_t(columns) + std::size_t(centreColumn));
    std::sort(cameras.begin(), cameras.end());
    cameras.erase(std::unique(cameras.begin(), cameras.end()), cameras.end());
    return cameras;
}

std::int32_t SweepReduction(std::int32_t width, std::int32_t height) {
    const std::int32_t side = std::max(width, height);
    return std::max(1, (side + kMaxReducedSide - 1) / kMaxReducedSide);
}

std::vector<float> ReducedGrey(const Rgb8* pixels, std::int32_t width, std::int32_t height, std::int32_t factor) {
    const std::int32_t w = width / factor, h = height / factor;
    std::vector<float> grey(std::size_t(w) * std::size_t(h), 0.0f);
    const float scale = 1.0f / float(factor * factor);
    for (std::int32_t y = 0; y < h * factor; ++y) {
        const Rgb8* row = &pixels[std::size_t(y) * std::size_t(width)];
        float* out = &grey[std::size_t(y / factor) * std::size_t(w)];
        for (std::int32_t x = 0; x < w * factor; ++x)
            out[x / factor] += scale * (0.299f * row[x].r + 0.587f * row[x].g + 0.114f * row[x].b);
    }
    return grey;
}

std::optional<DisparityRange> EstimateDisparity(const SweepInput& input, unsigned threads) {
    const std::optional<SweepGeometry> geometry = PlanSweep(input);
    if (!geometry) return std::nullopt;
    const SweepGeometry& g = *geometry;

    // Bands of rows, to the workers as they come free.
    const std::int32_t bands = (g.y1 - g.y0 + kBandRows - 1) / kBandRows;
    const unsigned workers = std::max(1u, std::min(threads, unsigned(bands)));
    std::vector<std::vector<double>> votes(workers);
    std::atomic<std::int32_t> next{0};
    std::atomic<bool> outOfMemory{false};
    auto work = [&](unsigned worker) {
        // A worker out of memory stops them all; the caller hears of it
        // once they have ended, as if it had run out itself.
        try {
            BandSweep sweep(input, g);
            for (std::int32_t band; (band = next++) < bands;) {
                const std::int32_t top = g.y0 + band * kBandRows;
                sweep.Run(top, std::min(g.y1, top + kBandRows), votes[worker]);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            next = bands;
        }
    };
    // Workers that cannot start leave their bands to the rest.
    std::vector<std::thread> pool;
    try {
        for (unsigned i = 1; i < workers; ++i) pool.emplace_back(work, i);
    } catch (const std::exception&) {
    }
    work(0);
    for (std::thread& t : pool) t.join();
    if (outOfMemory) throw std::bad_alloc();

    std::vector<double> all;
    for (const std::vector<double>& v : votes) all.insert(all.end(), v.begin(), v.end());
    const double swept = double(g.x1 - g.x0) * double(g.y1 - g.y0);
    if (all.empty() || double(all.size()) < kMinVoteShare * swept) return std::nullopt;

    // The 2nd to 98th percentile, widened by 10 %, and never narrower than
    // two steps, so that a single plane still gets a range to sweep.
    std::sort(all.begin(), all.end());
    const double last = double(all.size() - 1);
    DisparityRange range;
    range.farthest = all[std::size_t(std::floor(0.02 * last))];
    range.nearest = all[std::size_t(std::ceil(0.98 * last))];
    const double widen = 0.05 * (range.nearest - range.farthest);
    range.farthest -= widen;
    range.nearest += widen;
    const double centre = 0.5 * (range.farthest + range.nearest);
    range.farthest = std::min(range.farthest, centre - kStep);
    range.nearest = std::max(range.nearest, centre + kStep);
    return range;
}
