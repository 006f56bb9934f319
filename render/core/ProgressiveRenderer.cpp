#include "render/core/ProgressiveRenderer.h"

#include <cstring>
#include <limits>
#include <new>

#include "lightfield/LightField.h"

namespace {

constexpr Rgb8 kNoSampleGrey{127, 127, 127};

// Pixel count of a view, or 0 when the size is negative or its buffers would
// not be addressable.
std::size_t PixelCount(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const auto n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (n > std::numeric_limits<std::size_t>::max() / (3 * sizeof(std::int32_t)))
        return 0;
    return static_cast<std::size_t>(n);
}

} // namespace

ProgressiveRenderer::ProgressiveRenderer(std::int32_t width, std::int32_t height)
{
    const std::size_t n = PixelCount(width, height);
    if (n == 0)
        return;

    // Buffers in the order sums, counts, frame; left uninitialised, since the
    // first pass clears the sums and counts and every pass writes the frame.
    m_pSums.reset(new (std::nothrow) std::int32_t[3 * n]);
    m_pCounts.reset(new (std::nothrow) std::int32_t[n]);
    m_pFrame.reset(new (std::nothrow) Rgb8[n]);
    if (!m_pSums || !m_pCounts || !m_pFrame) {
        m_pSums.reset();
        m_pCounts.reset();
        m_pFrame.reset();
        return;
    }
    m_nWidth = width;
    m_nHeight = height;
}

ProgressiveRenderer::~ProgressiveRenderer()
{
    m_pSums.reset();
    m_pCounts.reset();
    m_pFrame.reset();
}

void ProgressiveRenderer::Restart()
{
    const std::size_t n = PixelCount(m_nWidth, m_nHeight);
    std::memset(m_pCounts.get(), 0, n * sizeof(std::int32_t));
    std::memset(m_pSums.get(), 0, 3 * n * sizeof(std::int32_t));
}

void ProgressiveRenderer::ShadePixel(std::size_t p, bool hit, const Rgb8& colour)
{
    std::int32_t* sum = &m_pSums[3 * p];
    std::int32_t& count = m_pCounts[p];

    // Accumulate, unless a channel sum would pass the int32 limit: from then
    // on the pixel keeps the average it has.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    if (hit && sum[0] <= kMax - colour.r && sum[1] <= kMax - colour.g && sum[2] <= kMax - colour.b) {
        sum[0] += colour.r;
        sum[1] += colour.g;
        sum[2] += colour.b;
        ++count;
    }

    if (count <= 0) {
        m_pFrame[p] = kNoSampleGrey;
        return;
    }
    m_pFrame[p] = Rgb8{static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                       static_cast<std::uint8_t>(sum[2] / count)};
}

void ProgressiveRenderer::RenderPass(const CLightField& lightField, const ViewSettings& settings)
{
    if (m_tracker.Update(settings) && m_pFrame)
        Restart();

    // Per-pass ray parameters. Translate X is inverted so that the slider
    // moves the camera the way the view is drawn.
    const float u = -settings.translateX;
    const float v = settings.translateY;
    const float aperture = settings.depthOfField * lightField.apertureScale;
    const float focus = settings.focalDistance * lightField.focusScale;

    // Rows bottom to top, columns left to right: this order decides which
    // aperture points fall to which pixel.
    const double width = m_nWidth;
    const double height = m_nHeight;
    std::size_t p = 0;
    for (std::int32_t i = 0; i < m_nHeight; ++i) {
        const auto t = static_cast<float>(i / height);
        for (std::int32_t j = 0; j < m_nWidth; ++j, ++p) {
            const auto s = static_cast<float>(j / width);
            Rgb8 colour{};
            const bool hit = lightField.TraceRay(s, t, u, v, aperture, focus, settings.interpolationEnabled,
                                                 settings.depthOfFieldEnabled, colour);
            ShadePixel(p, hit, colour);
        }
    }
}

ProgressiveRenderer::Frame ProgressiveRenderer::GetFrame() const
{
    return Frame{m_pFrame.get(), m_nWidth, m_nHeight};
}
