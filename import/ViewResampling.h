#pragma once

#include <cstdint>
#include <memory>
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

// The same shift fed a row at a time, top row first, as a decoder hands
// them over: only two input rows are kept, and out gets what ShiftView
// gives, each output row as soon as its input rows are in. Finish writes
// the rest once the last row is in.
class ViewShifter {
public:
    ViewShifter(std::int32_t width, std::int32_t height, double dx, double dy, Rgb8* out);
    ~ViewShifter();
    ViewShifter(const ViewShifter&) = delete;
    ViewShifter& operator=(const ViewShifter&) = delete;
    void AddRow(std::int32_t y, const Rgb8* row);  // width pixels, y = 0, 1, ...
    void Finish();

private:
    struct State;
    const std::uint8_t* Input(std::int64_t row) const;
    void Emit(std::int64_t through);

    std::int32_t m_width, m_height;
    Rgb8* m_out;
    std::unique_ptr<State> m_state;
    std::int64_t m_received = 0;  // input rows in
    std::int64_t m_next = 0;      // the next output row to write
};
