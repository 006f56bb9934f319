#pragma once

#include <cstdint>
#include <memory>

#include "lightfield/Rgb8.h"
#include "render/core/ViewSettings.h"

class CLightField;
class PassWorkers;
struct ConvergedPlan;
class FastPassStorage;

// Renders, in one go, the frame that the progressive passes converge to for
// a view size fixed at creation: each pixel the mean of the lookups that hit
// over the whole aperture disc, or grey where none does. With depth of field
// off that is the one pinhole pass, rendered by the fast pass exactly.
//
// The frame has the progressive frames' layout (row 0 at the bottom,
// columns left to right, rows 3 x width bytes apart) but is not bit-exact
// with any of them: it is the mean they approach, truncated to bytes as
// they truncate theirs. Used by one thread at a time; a frame's work is
// shared with worker threads of the renderer's own.
class ConvergedRenderer {
public:
    // threads counts the caller too; 0 means one per core. The frame is the
    // same for any number. An absurd or negative size gives an empty
    // renderer, whose frame has no pixels.
    ConvergedRenderer(std::int32_t width, std::int32_t height, int threads = 0);
    ~ConvergedRenderer();

    ConvergedRenderer(const ConvergedRenderer&) = delete;
    ConvergedRenderer& operator=(const ConvergedRenderer&) = delete;

    // Renders the converged frame of lightField with settings. False, and
    // no frame, when memory for the frame's tables runs out.
    bool Render(const CLightField& lightField, const ViewSettings& settings);

    struct Frame {
        const Rgb8* pixels;  // null when there is nothing to draw
        std::int32_t width;
        std::int32_t height;
    };
    Frame GetFrame() const;

    // The threads that share a frame, the caller included.
    int GetThreadCount() const;

private:
    bool RenderPinhole(const CLightField& lightField, const ViewSettings& settings);

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    bool m_bHasFrame = false;
    std::unique_ptr<Rgb8[]> m_pFrame;
    std::unique_ptr<ConvergedPlan> m_pPlan;
    // The pinhole pass's buffers and tables, made when first needed.
    std::unique_ptr<std::int32_t[]> m_pSums;
    std::unique_ptr<std::int32_t[]> m_pCounts;
    std::unique_ptr<FastPassStorage> m_pFast;
    std::unique_ptr<PassWorkers> m_pWorkers;  // null when the renderer is empty
};
