#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/RgbImage.h"

// A camera's view is an RgbImage, top row first.

// The width x height rectangle of image at (x, y), which must lie inside it.
RgbImage CropView(const RgbImage& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// image resampled to width x height: each output pixel averages the area of
// the input it covers when shrinking, and interpolates bilinearly when growing.
RgbImage ResizeView(const RgbImage& image, std::int32_t width, std::int32_t height);

// The same resampling, fed a row at a time, so that the input need not be
// held whole: a decoder hands over each row of a fromWidth x fromHeight
// image once, and Finish gives what ResizeView gives for that image.
class ViewResizer {
public:
    ViewResizer(std::int32_t fromWidth, std::int32_t fromHeight, std::int32_t width, std::int32_t height);
    void AddRow(std::int32_t y, const Rgb8* row);  // fromWidth pixels
    RgbImage Finish() const;

    struct Tap {
        std::int32_t index;
        float weight;
    };

private:
    std::int32_t m_fromHeight, m_width, m_height;
    std::vector<std::vector<Tap>> m_across;  // the taps of each output column
    std::vector<float> m_wide;               // every input row resampled across
};

// Writes image with its content moved by (dx, dy) pixels (right and down),
// to the nearest sixteenth of a pixel, into out (as many samples, apart from
// image's), interpolated bilinearly; what comes in from outside is black.
void ShiftView(const RgbImage& image, double dx, double dy, Rgb8* out);
