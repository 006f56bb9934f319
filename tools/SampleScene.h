#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"

// The synthetic scene of the sample light field: three textured planes at
// three depths (near, middle, far) in front of a textured background, all
// parallel to the camera plane and seen by a regular grid of pinhole cameras
// with parallel optical axes.
//
// Geometry, in the terms of the light field file:
// - Image column s = 0 is the left edge and row t = 0 the top row, so images
//   are stored the way they are looked at.
// - Camera column u = 0 is the rightmost camera and camera row v = 0 the top
//   one: the renderer turns Translate X right into a smaller u and Translate Y
//   right into a smaller v, so both sliders move the camera the way they point.
// - A plane's disparity is how many pixels its image moves per camera step
//   (near 1, middle 0.5, far 0.25, background 0.125), against the camera's
//   move: the camera steps right, the plane moves left on screen.
// - The header's refocus terms put the plane of disparity 0.5 / focalDistance
//   in focus: Focal Distance 0.5, 1.0 and 2.0 focus the near, middle and far
//   planes (see SampleHeader).

struct SampleGrid {
    std::int32_t sCount = 256;  // image columns
    std::int32_t tCount = 256;  // image rows
    std::int32_t uCount = 17;   // camera columns
    std::int32_t vCount = 17;   // camera rows
};

// An axis-aligned checkerboard of two colours.
struct Checker {
    Rgb8 even;
    Rgb8 odd;
    float cellsPerUnit;  // cells across the width of the view
};

// One layer of the scene: a rectangle on a plane, and its texture. The
// rectangle is in view coordinates of the central camera: x from -0.5 (left
// edge) to 0.5 (right edge), y from -0.5 (bottom) to 0.5 (top).
struct SampleLayer {
    const char* name;
    float disparity;  // pixels of image motion per camera step
    float left, right, bottom, top;
    Checker texture;
};

constexpr int kSampleLayerCount = 4;

// The layers from front to back; the last, the background, fills the view.
const std::array<SampleLayer, kSampleLayerCount>& SampleLayers();

// Disparity that the refocus brings into focus at a focal distance of 1.
constexpr float kSampleFocusDisparity = 0.5f;

// The header for a grid: counts, and refocus terms that make a point of
// disparity kSampleFocusDisparity / focalDistance stand still while the
// aperture moves the camera. Every count must be at least 2.
LightFieldHeader SampleHeader(const SampleGrid& grid);

// Renders the image of camera (u, v) into image (sCount x tCount samples,
// row t = 0 first). Each sample averages 4 x 4 rays spread over its pixel,
// each intersected exactly with the planes.
void RenderSampleImage(const SampleGrid& grid, std::int32_t u, std::int32_t v, Rgb8* image);

// The whole light field of grid in memory: every camera's image, in file
// order, under SampleHeader(grid).
std::unique_ptr<CLightField> RenderSampleLightField(const SampleGrid& grid);
