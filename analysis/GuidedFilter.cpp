#include "analysis/GuidedFilter.h"

#include <algorithm>

namespace {

// The mean of the cut window along one row of n values.
void BoxRow(const float* in, float* out, std::int32_t n, std::int32_t r) {
    double sum = 0.0;
    std::int32_t lo = 0, hi = 0;  // the window [lo, hi)
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t wantLo = std::max(0, i - r), wantHi = std::min(n, i + r + 1);
        while (hi < wantHi) sum += in[hi++];
        while (lo < wantLo) sum -= in[lo++];
        out[i] = float(sum / double(hi - lo));
    }
}

}  // namespace

void BoxMean(const float* in, std::int32_t w, std::int32_t h, std::int32_t r, float* out, std::vector<float>& scratch) {
    const std::size_t width = std::size_t(w);
    scratch.resize(width * std::size_t(h));
    for (std::int32_t y = 0; y < h; ++y)
        BoxRow(in + std::size_t(y) * width, scratch.data() + std::size_t(y) * width, w, r);
    // Down the columns a whole row at a time, so that the loops run along
    // memory and vectorise: a running sum of the window's rows.
    std::vector<double> sum(width, 0.0);
    std::int32_t lo = 0, hi = 0;  // the window's rows [lo, hi)
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t wantLo = std::max(0, y - r), wantHi = std::min(h, y + r + 1);
        for (; hi < wantHi; ++hi) {
            const float* row = scratch.data() + std::size_t(hi) * width;
            for (std::size_t x = 0; x < width; ++x) sum[x] += double(row[x]);
        }
        for (; lo < wantLo; ++lo) {
            const float* row = scratch.data() + std::size_t(lo) * width;
            for (std::size_t x = 0; x < width; ++x) sum[x] -= double(row[x]);
        }
        const double scale = 1.0 / double(hi - lo);
        float* row = out + std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x) row[x] = float(sum[x] * scale);
    }
}

GuidedFilter::GuidedFilter(const std::vector<float>& guide, std::int32_t width, std::int32_t height,
                           std::int32_t radius, float epsilon)
    : m_guide(guide), m_width(width), m_height(height), m_radius(radius), m_epsilon(epsilon) {
    const std::size_t area = std::size_t(width) * std::size_t(height);
    m_meanI.resize(area);
    m_varI.resize(area);
    m_meanP.resize(area);
    m_meanIP.resize(area);
    BoxMean(guide.data(), width, height, radius, m_meanI.data(), m_scratch);
    for (std::size_t i = 0; i < area; ++i) m_meanP[i] = guide[i] * guide[i];
    BoxMean(m_meanP.data(), width, height, radius, m_varI.data(), m_scratch);
    for (std::size_t i = 0; i < area; ++i) m_varI[i] = std::max(0.0f, m_varI[i] - m_meanI[i] * m_meanI[i]);
}

void GuidedFilter::Apply(float* p) {
    const std::size_t area = std::size_t(m_width) * std::size_t(m_height);
    const std::int32_t w = m_width, h = m_height, r = m_radius;
    // The fit in each window: q = a I + b.
    for (std::size_t i = 0; i < area; ++i) m_meanIP[i] = m_guide[i] * p[i];
    BoxMean(p, w, h, r, m_meanP.data(), m_scratch);
    BoxMean(m_meanIP.data(), w, h, r, m_meanIP.data(), m_scratch);
    for (std::size_t i = 0; i < area; ++i) {
        const float a = (m_meanIP[i] - m_meanI[i] * m_meanP[i]) / (m_varI[i] + m_epsilon);
        m_meanIP[i] = a;                           // a
        m_meanP[i] = m_meanP[i] - a * m_meanI[i];  // b
    }
    // Each pixel averages the fits of the windows that hold it.
    BoxMean(m_meanIP.data(), w, h, r, m_meanIP.data(), m_scratch);
    BoxMean(m_meanP.data(), w, h, r, m_meanP.data(), m_scratch);
    for (std::size_t i = 0; i < area; ++i) p[i] = m_meanIP[i] * m_guide[i] + m_meanP[i];
}
