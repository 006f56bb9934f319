#pragma once

#include <cstdint>
#include <memory>

#include "lightfield/Rgb8.h"
#include "render/core/PassBuffers.h"
#include "render/core/FastPass.h"
#include "render/core/ViewSettings.h"
#include "render/core/ViewSettingsTracker.h"

class CLightField;

// Renders a light field progressively into an RGB frame of a fixed size.
// Each pass takes one ray per pixel, adds it into per-pixel sums and writes
// the per-pixel averages; a change of settings starts the sums over.
//
// Frame row 0 is the bottom row of the view, column 0 its left edge; rows
// are exactly 3 x width bytes apart. Used by one thread at a time.
class ProgressiveRenderer {
public:
    // Allocates the buffers. When they cannot be had (an absurd or negative
    // size), the renderer is empty: passes do nothing and the frame has no
    // pixels.
    ProgressiveRenderer(std::int32_t width, std::int32_t height);
    ~ProgressiveRenderer();

    ProgressiveRenderer(const ProgressiveRenderer&) = delete;
    ProgressiveRenderer& operator=(const ProgressiveRenderer&) = delete;

    void RenderPass(const CLightField& lightField, const ViewSettings& settings);

    // The same pass the straightforward way, one ray after another: the
    // yardstick that the tests and benchmarks hold RenderPass against.
    void RenderReferencePass(const CLightField& lightField, const ViewSettings& settings);

    struct Frame {
        const Rgb8* pixels;   // null when there is nothing to draw
        std::int32_t width;
        std::int32_t height;
    };
    Frame GetFrame() const;

    // The running sums (3 per pixel) and counts behind the frame, in pixel
    // order; null when the renderer is empty.
    const std::int32_t* GetSums() const { return m_pSums.get(); }
    const std::int32_t* GetCounts() const { return m_pCounts.get(); }

private:
    void Restart();
    PassBuffers Buffers() const;

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::unique_ptr<std::int32_t[]> m_pSums;    // 3 per pixel: red, green, blue
    std::unique_ptr<std::int32_t[]> m_pCounts;  // samples since the last restart
    std::unique_ptr<Rgb8[]> m_pFrame;           // the averages, as shown
    std::unique_ptr<FastPassStorage> m_pFast;   // the fast pass's per-pass tables
    ViewSettingsTracker m_tracker;
};
