#include "render/core/ConvergedRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "render/core/ConvergedKernels.h"
#include "render/core/ConvergedPlan.h"
#include "render/core/ConvergedQuadrature.h"
#include "render/core/FastPass.h"
#include "render/core/PassBuffers.h"
#include "render/core/PassWorkers.h"

namespace {

// Pixel count of a view, or 0 when the size is negative or its buffers would
// not be addressable.
std::size_t PixelCount(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const auto n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (n > std::numeric_limits<std::size_t>::max() / (16 * sizeof(float))) return 0;
    return static_cast<std::size_t>(n);
}

}  // namespace

ConvergedRenderer::ConvergedRenderer(std::int32_t width, std::int32_t height, int threads) {
    const std::size_t n = PixelCount(width, height);
    if (n == 0) return;
    m_pFrame.reset(new (std::nothrow) Rgb8[n]);
    m_pPlan.reset(new (std::nothrow) ConvergedPlan);
    if (!m_pFrame || !m_pPlan) {
        m_pFrame.reset();
        m_pPlan.reset();
        return;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_pWorkers = std::make_unique<PassWorkers>(threads);
}

ConvergedRenderer::~ConvergedRenderer() = default;

int ConvergedRenderer::GetThreadCount() const { return m_pWorkers ? m_pWorkers->ThreadCount() : 1; }

ConvergedRenderer::Frame ConvergedRenderer::GetFrame() const {
    return Frame{m_bHasFrame ? m_pFrame.get() : nullptr, m_nWidth, m_nHeight};
}

bool ConvergedRenderer::Render(const CLightField& lightField, const ViewSettings& settings) {
    m_bHasFrame = false;
    if (!m_pFrame) return false;
    if (settings.depthOfFieldEnabled == 0) return m_bHasFrame = RenderPinhole(lightField, settings);
    if (NeedsConvergedQuadrature(lightField, settings))
        return m_bHasFrame =
                   RenderConvergedQuadrature(lightField, settings, m_nWidth, m_nHeight, *m_pWorkers, m_pFrame.get());
    try {
        PlanConverged(lightField, settings, m_nWidth, m_nHeight, *m_pWorkers, *m_pPlan);
    } catch (const std::bad_alloc&) {
        *m_pPlan = ConvergedPlan{};
        return false;
    }
    // Each chunk of rows works in sums of its thread's own. A chunk finds
    // the truncation losses of every source row it reads, so chunks are as
    // tall as leaves about three to each thread, which evens out threads
    // slowed by others, and short enough that a chunk's source rows stay in
    // cache. The workers hand out kChunkRows units at a time: unit u is
    // chunk u / kChunkRows (with chunks of kChunkRows rows, row u).
    const std::int32_t threads = m_pWorkers->ThreadCount();
    const std::int64_t share = (std::int64_t(m_nHeight) + 3 * threads - 1) / (3 * threads);
    const auto chunkRows =
        static_cast<std::int32_t>(std::min<std::int64_t>(64, std::max<std::int64_t>(PassWorkers::kChunkRows, share)));
    const auto chunks = static_cast<std::int32_t>((std::int64_t(m_nHeight) + chunkRows - 1) / chunkRows);
    const std::int32_t units = chunkRows == PassWorkers::kChunkRows ? m_nHeight : chunks * PassWorkers::kChunkRows;
    std::atomic<bool> allocated{true};
    const PassWorkers::RowWork rows = [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t unit = begin; unit < end; unit += PassWorkers::kChunkRows) {
            const std::int32_t first = unit / PassWorkers::kChunkRows * chunkRows;
            try {
                const auto last =
                    static_cast<std::int32_t>(std::min<std::int64_t>(m_nHeight, std::int64_t(first) + chunkRows));
                RenderConvergedRows(*m_pPlan, first, last, m_pFrame.get());
            } catch (const std::bad_alloc&) {
                allocated = false;
            }
        }
    };
    m_pWorkers->Run(units, rows);
    *m_pPlan = ConvergedPlan{};  // the tables can be large; they are made anew each frame
    return m_bHasFrame = allocated.load();
}

bool ConvergedRenderer::RenderPinhole(const CLightField& lightField, const ViewSettings& settings) {
    // Every pinhole pass gives the same frame, so one pass is the converged
    // frame. It draws nothing from the aperture generator.
    const std::size_t n = PixelCount(m_nWidth, m_nHeight);
    if (!m_pFast) {
        m_pSums.reset(new (std::nothrow) std::int32_t[3 * n]);
        m_pCounts.reset(new (std::nothrow) std::int32_t[n]);
        if (m_pSums && m_pCounts) m_pFast.reset(new (std::nothrow) FastPassStorage(m_nWidth, m_nHeight));
        if (!m_pFast || m_pFast->IsEmpty()) {
            m_pSums.reset();
            m_pCounts.reset();
            m_pFast.reset();
            return false;
        }
    }
    std::memset(m_pSums.get(), 0, 3 * n * sizeof(std::int32_t));
    std::memset(m_pCounts.get(), 0, n * sizeof(std::int32_t));
    const PassBuffers buffers{m_nWidth, m_nHeight, m_pSums.get(), m_pCounts.get(), m_pFrame.get()};
    const FastPassJob job = PlanFastPass(lightField, settings, buffers, *m_pFast);
    m_pWorkers->Run(m_nHeight, [&job](std::int32_t begin, std::int32_t end) { RenderFastRows(job, begin, end); });
    return true;
}
