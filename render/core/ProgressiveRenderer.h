#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "lightfield/Rgb8.h"
#include "render/core/FastPass.h"
#include "render/core/PassBuffers.h"
#include "render/core/PassWorkers.h"
#include "render/core/ViewSettings.h"
#include "render/core/ViewSettingsTracker.h"

class CLightField;

// Renders a light field progressively into an RGB frame of a fixed size.
// Each pass takes one ray per pixel, adds it into per-pixel sums and writes
// the per-pixel averages; a change of settings starts the sums over.
//
// Frame row 0 is the bottom row of the view, column 0 its left edge; rows
// are exactly 3 x width bytes apart. Used by one thread at a time: the thread
// that calls RenderPass owns the buffers and draws the aperture points, and
// shares the pass's rows with a few worker threads of the renderer's own,
// which only compute and sit idle between passes.
class ProgressiveRenderer {
public:
    // Allocates the buffers and starts the workers: threads in all, the
    // caller included, or with 0 one per core. The frames are the same for any
    // number. When the buffers cannot be had (an absurd or negative size, or
    // no memory for them or for the workers), the renderer is empty: passes
    // do nothing and the frame has no pixels.
    ProgressiveRenderer(std::int32_t width, std::int32_t height, int threads = 0);
    ~ProgressiveRenderer();

    ProgressiveRenderer(const ProgressiveRenderer&) = delete;
    ProgressiveRenderer& operator=(const ProgressiveRenderer&) = delete;

    // One pass; true when it is complete. With an abandon flag (any thread
    // may set it), the pass stops between row chunks once the flag is set and
    // returns false if it left rows undone: the frame is then part new, part
    // old, not to be shown, and the next pass starts the sums over.
    bool RenderPass(const CLightField& lightField, const ViewSettings& settings,
                    const std::atomic<bool>* abandon = nullptr);

    // RenderPass in two halves: BeginPass sets the workers going on the pass
    // and returns at once, so the caller can do other work meanwhile (but
    // not read the frame, the sums or the counts, which the pass is
    // writing); FinishPass joins them in it and returns what RenderPass
    // would. Every BeginPass needs its FinishPass before anything else is
    // asked of the renderer; the light field and the flag must outlive it.
    void BeginPass(const CLightField& lightField, const ViewSettings& settings,
                   const std::atomic<bool>* abandon = nullptr);
    bool FinishPass();

    // The same pass the straightforward way, one ray after another: the
    // yardstick that the tests and benchmarks hold RenderPass against.
    void RenderReferencePass(const CLightField& lightField, const ViewSettings& settings);

    struct Frame {
        const Rgb8* pixels;  // null when there is nothing to draw
        std::int32_t width;
        std::int32_t height;
    };
    Frame GetFrame() const;

    // The running sums (3 per pixel) and counts behind the frame, in pixel
    // order; null when the renderer is empty.
    const std::int32_t* GetSums() const { return m_pSums.get(); }
    const std::int32_t* GetCounts() const { return m_pCounts.get(); }

    // The threads that share a pass, the caller included.
    int GetThreadCount() const;

private:
    void Restart();
    PassBuffers Buffers() const;

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::unique_ptr<std::int32_t[]> m_pSums;    // 3 per pixel: red, green, blue
    std::unique_ptr<std::int32_t[]> m_pCounts;  // samples since the last restart
    std::unique_ptr<Rgb8[]> m_pFrame;           // the averages, as shown
    std::unique_ptr<FastPassStorage> m_pFast;   // the fast pass's per-pass tables
    FastPassJob m_job;                          // of the pass under way
    PassWorkers::RowWork m_rowWork;             // renders rows of m_job
    bool m_bPassUnderWay = false;               // between BeginPass and FinishPass
    std::unique_ptr<PassWorkers> m_pWorkers;    // null when the renderer is empty
    ViewSettingsTracker m_tracker;
};
