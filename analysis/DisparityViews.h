#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/DisparityRange.h"
#include "lightfield/LightField.h"

// The views of a light field as the disparity map sees them: grey copies,
// each with its camera's offset from the reference camera, and the trial
// disparities to test.
//
// A point of disparity d at column x and row y of the reference view shows
// in a camera dx steps to the right and dy steps up at column x - d dx and
// row y + d r dy, where r is how much more the rows move than the columns
// (1 unless the views were resampled to another aspect). Columns and rows
// count from the top-left pixel, as the file stores them.

struct GreyView {
    double dx = 0.0, dy = 0.0;  // camera steps from the reference camera: right and up
    std::vector<float> pixels;  // padded width x padded height, edges repeated outwards
};

struct DisparityViews {
    std::int32_t width = 0, height = 0;  // of one view
    std::int32_t margin = 0;             // pixels of padding on every side of each grey copy
    std::int32_t refU = 0, refV = 0;     // the reference camera in file indices
    double rowRatio = 1.0;               // r above
    std::vector<float> reference;        // the reference view's grey copy, width x height
    std::vector<Rgb8> referenceColour;   // and its colours
    std::vector<GreyView> others;        // every other camera
    std::vector<double> candidates;      // trial disparities, rising, evenly spaced

    std::int32_t PaddedWidth() const { return width + 2 * margin; }
    std::int32_t PaddedHeight() const { return height + 2 * margin; }
};

// The grey level of a colour, 0 to 255.
inline float Grey(const Rgb8& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The reference camera for Translate X and Y (within +-0.5, 0 the centre):
// the camera nearest to where the renderer puts the viewpoint.
void ReferenceCamera(const CLightField& field, float translateX, float translateY, std::int32_t& u, std::int32_t& v);

// Vertical over horizontal disparity, from the header's shift divisors; 1
// when they do not say.
double RowRatio(const CLightField& field);

// The views of field around camera (u, v), with candidates from range at
// step apart (range widened to whole steps). Empty reason on success; else
// why there is no map to make (no second camera, no samples).
std::string MakeDisparityViews(const CLightField& field, std::int32_t u, std::int32_t v, const DisparityRange& range,
                               double step, DisparityViews& views);

// The padded copy of a width x height grey image, margin pixels more on
// every side, its edges repeated outwards.
std::vector<float> PaddedGrey(const float* grey, std::int32_t width, std::int32_t height, std::int32_t margin);

// The trials from range at step apart (range widened to whole steps), and
// the margin that every view's largest move needs.
void PlanTrials(const DisparityRange& range, double step, DisparityViews& views);
