#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// Finds how the views of one image are laid out from its pixels alone,
// with the standard library only. The image is read row by row into two
// gradient profiles: how much neighbouring pixels differ across each column
// boundary, summed down the image, and across each row boundary, summed
// along it. Both kinds of image repeat along each axis:
// - a lenslet image every pitch pixels: within a lens neighbouring pixels
//   are neighbouring cameras' views of one point, and at the lens's edge the
//   view jumps back across the grid and the point moves on;
// - a mosaic every view: each tile is the scene again, seen from the next
//   camera, so its edges fall where its neighbour's do.
// The period along an axis is the strongest peak of its profile's
// autocorrelation. The same period across and down, with more lenses than
// pixels per lens, is a lenslet image; periods that tile the image exactly
// are a mosaic's views; anything else (noise, a flat image, a photograph)
// cannot be told.

struct DetectedLayout {
    enum class Kind { Unknown, Lenslet, Mosaic };
    Kind kind = Kind::Unknown;
    std::int32_t pitch = 0;              // lenslet: pixels per lens, across and down
    std::int32_t columns = 0, rows = 0;  // mosaic: views across and down
};

// The longest lenslet pitch and the most views along a mosaic's side it finds.
constexpr std::int32_t kMaxDetectedSide = 64;

// The steps of the detection, on one axis's profile of boundaries.

// The profile's autocorrelation, lag by lag: every lag up to 1024, beyond
// that those near a mosaic's view size, the others NaN; empty for a profile
// too short to tell.
std::vector<double> ProfileAutocorrelation(const std::vector<double>& profile);

// The strongest peak of an autocorrelation: the smallest peak lag that
// comes close to the best one and near a whole fraction of it; 0 when no lag
// correlates clearly and sharply.
std::int32_t StrongestPeriod(const std::vector<double>& r);

// The lenslet pitch that the period repeats, the one of those near a whole
// fraction of it whose lens edges stand out; 0 for none.
std::int32_t LensPitch(const std::vector<double>& profile, std::int32_t period);

class LayoutDetector {
public:
    LayoutDetector(std::int32_t width, std::int32_t height);

    // The image's rows, top to bottom, each width pixels.
    void AddRow(const Rgb8* pixels);

    // What the rows added tell; Unknown until all height rows are in.
    DetectedLayout Finish() const;

private:
    std::int32_t m_width, m_height;
    std::int32_t m_rowsAdded = 0;
    std::vector<Rgb8> m_previous;   // the last row added
    std::vector<double> m_across;   // per column boundary x | x + 1
    std::vector<double> m_down;     // per row boundary y | y + 1
    std::vector<std::uint8_t> m_grey;  // the image's brightness, unless it is very large

    // The mean difference of the image's brightness from itself moved by (dx, dy).
    double ShiftDifference(std::int32_t dx, std::int32_t dy) const;
};

// What the pixels of a whole image tell, width x height row by row.
DetectedLayout DetectLayout(const Rgb8* pixels, std::int32_t width, std::int32_t height);
