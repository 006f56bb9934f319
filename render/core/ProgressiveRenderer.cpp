#include "render/core/ProgressiveRenderer.h"

#include <cstring>
#include <limits>
#include <new>

#include "render/core/ReferencePass.h"

namespace {

// Pixel count of a view, or 0 when the size is negative or its buffers would
// not be addressable.
std::size_t PixelCount(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const auto n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (n > std::numeric_limits<std::size_t>::max() / (3 * sizeof(std::int32_t))) return 0;
    return static_cast<std::size_t>(n);
}

}  // namespace

ProgressiveRenderer::ProgressiveRenderer(std::int32_t width, std::int32_t height, int threads) {
    const std::size_t n = PixelCount(width, height);
    if (n == 0) return;

    // Buffers in the order sums, counts, frame; left uninitialised, since the
    // first pass clears the sums and counts and every pass writes the frame.
    m_pSums.reset(new (std::nothrow) std::int32_t[3 * n]);
    m_pCounts.reset(new (std::nothrow) std::int32_t[n]);
    m_pFrame.reset(new (std::nothrow) Rgb8[n]);
    if (m_pSums && m_pCounts && m_pFrame) m_pFast.reset(new (std::nothrow) FastPassStorage(width, height));
    if (!m_pFast || m_pFast->IsEmpty()) {
        m_pSums.reset();
        m_pCounts.reset();
        m_pFrame.reset();
        m_pFast.reset();
        return;
    }
    m_pWorkers.reset(new (std::nothrow) PassWorkers(threads));
    if (!m_pWorkers) {
        m_pSums.reset();
        m_pCounts.reset();
        m_pFrame.reset();
        m_pFast.reset();
        return;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_rowWork = [this](std::int32_t rowBegin, std::int32_t rowEnd) { RenderFastRows(m_job, rowBegin, rowEnd); };
}

// A pass under way is finished first; then the workers go (declared last),
// before the job and the buffers they compute from and into.
ProgressiveRenderer::~ProgressiveRenderer() { FinishPass(); }

int ProgressiveRenderer::GetThreadCount() const { return m_pWorkers ? m_pWorkers->ThreadCount() : 1; }

void ProgressiveRenderer::Restart() {
    const std::size_t n = PixelCount(m_nWidth, m_nHeight);
    std::memset(m_pCounts.get(), 0, n * sizeof(std::int32_t));
    std::memset(m_pSums.get(), 0, 3 * n * sizeof(std::int32_t));
}

PassBuffers ProgressiveRenderer::Buffers() const {
    return PassBuffers{m_nWidth, m_nHeight, m_pSums.get(), m_pCounts.get(), m_pFrame.get()};
}

bool ProgressiveRenderer::RenderPass(const CLightField& lightField, const ViewSettings& settings,
                                     const std::atomic<bool>* abandon) {
    BeginPass(lightField, settings, abandon);
    return FinishPass();
}

void ProgressiveRenderer::BeginPass(const CLightField& lightField, const ViewSettings& settings,
                                    const std::atomic<bool>* abandon) {
    if (m_tracker.Update(settings) && m_pFrame) Restart();
    if (!m_pFrame) return;
    m_job = PlanFastPass(lightField, settings, Buffers(), *m_pFast);
    m_pWorkers->Begin(m_nHeight, m_rowWork, abandon);
    m_bPassUnderWay = true;
}

bool ProgressiveRenderer::FinishPass() {
    if (!m_bPassUnderWay) return true;
    m_bPassUnderWay = false;
    const bool complete = m_pWorkers->Finish();
    // Rows with one pass more than others: only a restart makes them agree.
    if (!complete) m_tracker.m_bFirstPass = true;
    return complete;
}

void ProgressiveRenderer::RenderReferencePass(const CLightField& lightField, const ViewSettings& settings) {
    if (m_tracker.Update(settings) && m_pFrame) Restart();
    ::RenderReferencePass(lightField, settings, Buffers());
}

ProgressiveRenderer::Frame ProgressiveRenderer::GetFrame() const { return Frame{m_pFrame.get(), m_nWidth, m_nHeight}; }
