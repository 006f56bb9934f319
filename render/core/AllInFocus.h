#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lightfield/Rgb8.h"
#include "render/core/ViewSettings.h"

class CLightField;
class ConvergedRenderer;

// The all-in-focus image: every pixel converged, over the whole aperture,
// at its own disparity, so that the scene is sharp at every depth.
//
// Rendering each pixel at its own focus would take a frame per pixel. The
// converged frame changes smoothly with the focus, so a stack of converged
// frames focused a small step apart across the scene's disparities stands
// in for them: each pixel takes the linear blend of the two frames whose
// disparities in focus lie either side of its own. Only the frames some
// pixel blends are rendered, one at a time into float sums, so a scene of a
// few planes costs a few frames and memory stays at one frame and its sums.
//
// Sections: where each pixel's disparity comes from (PixelDisparities),
// the step of the stack (AllInFocusStep), the renderer.

// The disparity map of one camera's view: a value per sample of its image,
// top row first, in pixels per camera step along s (positive for near
// points), as the disparity map of a light field gives it.
struct ViewDisparity {
    const float* disparity = nullptr;
    std::int32_t width = 0;   // the light field's sCount
    std::int32_t height = 0;  // its tCount
    std::int32_t camU = 0;    // the camera, u counted from the right
    std::int32_t camV = 0;    // and v from the top
};

// The disparity at each pixel of a width x height frame (row 0 at the
// bottom, as the renderers lay frames out) with settings' Translate X/Y and
// interpolation. A pixel's sample position is the one a pinhole pass looks
// up, moved from the frame's camera to the map's by the disparity of the
// nearest point that lands there, and read at the sample the lookup takes
// (the lower corner), or with interpolation at the nearest sample. Empty
// when the map is not of this light field's size.
std::vector<float> PixelDisparities(const CLightField& lightField, const ViewSettings& settings, std::int32_t width,
                                    std::int32_t height, const ViewDisparity& view);

// Output pixels of blur at the aperture's rim that one step of the stack
// may leave on a point lying halfway between two of its frames' focus: the
// tests measure that halving it changes the image by less than a grey level.
constexpr double kAllInFocusRimBlur = 0.125;

// The stack's step in disparity for a width x height frame with settings:
// the focus error that blurs a point by kAllInFocusRimBlur output pixels at
// the rim of the aperture. Infinite when focus blurs nothing (a pinhole, or
// a single camera).
double AllInFocusStep(const CLightField& lightField, const ViewSettings& settings, std::int32_t width,
                      std::int32_t height);

// The disparities that the stack focuses: from, to (from <= to) and the
// largest step between frames.
struct FocusSpan {
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
};

// The stack's disparities in focus: evenly spaced from span.from to
// span.to, both included, no more than span.step apart (one when they are
// equal or the step is not finite).
std::vector<double> FocusStack(const FocusSpan& span);

class AllInFocusRenderer {
public:
    // threads count the caller too; 0 means one per core. An absurd size
    // gives an empty renderer, which renders nothing.
    AllInFocusRenderer(std::int32_t width, std::int32_t height, int threads = 0);
    ~AllInFocusRenderer();

    AllInFocusRenderer(const AllInFocusRenderer&) = delete;
    AllInFocusRenderer& operator=(const AllInFocusRenderer&) = delete;

    // Hears, before each frame of the stack is rendered, how many have been
    // and how many will be.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    // Renders lightField with settings (depth of field on; the focal
    // distance is each frame's own), each pixel at its disparity in
    // pixelDisparity (one per pixel, row 0 at the bottom), held to span.
    // False, and no frame, when memory runs out or the sizes disagree.
    bool Render(const CLightField& lightField, const ViewSettings& settings, const std::vector<float>& pixelDisparity,
                const FocusSpan& span, const Progress& progress = {});

    struct Frame {
        const Rgb8* pixels;  // null when there is none; row 0 at the bottom
        std::int32_t width;
        std::int32_t height;
    };
    Frame GetFrame() const;

    // The frames of the stack that the last Render rendered, of how many.
    std::size_t FramesRendered() const { return m_framesRendered; }
    std::size_t StackFrames() const { return m_stackFrames; }

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_hasFrame = false;
    std::vector<Rgb8> m_frame;
    std::unique_ptr<ConvergedRenderer> m_converged;  // null when the renderer is empty
    std::size_t m_framesRendered = 0;
    std::size_t m_stackFrames = 0;
};
