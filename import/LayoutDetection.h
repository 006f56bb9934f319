#pragma once

#include <cstdint>
#include <vector>

#include "lightfield/Rgb8.h"

// Finds how the views of one image are laid out from its pixels alone,
// with the standard library only.
// - A mosaic's views tile the image exactly, each more pixels across than
//   there are views, and moved by one view the image matches itself (every
//   view lands on the next camera's, give or take parallax) much better than
//   moved a little further. The finest such grid along each axis is the
//   mosaic's; the seams between views fall on its multiples.
// - A lenslet image repeats every pitch pixels: within a lens, neighbouring
//   pixels are neighbouring cameras' views of one point, and at the lens's
//   edge the view jumps back across the grid and the point moves on. Its
//   rows, summed down the image, give a profile of how much neighbouring
//   pixels differ across each column boundary (its columns one across each
//   row boundary); folded by the pitch, one boundary in every period stands
//   out, at the same place along the whole axis. Where the lenses darken
//   towards their rims, the brightness summed the same way repeats with it.
// Anything else (noise, a flat image, a photograph) cannot be told.

struct DetectedLayout {
    enum class Kind { Unknown, Lenslet, Mosaic };
    Kind kind = Kind::Unknown;
    std::int32_t pitch = 0;              // lenslet: pixels per lens, across and down
    std::int32_t columns = 0, rows = 0;  // mosaic: views across and down
};

// The longest lenslet pitch and the most views along a mosaic's side it finds.
constexpr std::int32_t kMaxDetectedSide = 64;

// The pitch of the lenses along one axis from its profile of boundaries
// (entry x: the differences between pixels x and x + 1), pitch 3 to
// kMaxDetectedSide with more lenses than pixels in one; 0 for none.
std::int32_t LensPitch(const std::vector<double>& profile);

// The pitch of lenses that darken towards their rims, from one axis's
// brightness profile (entry x: the brightness of column x), pitch 3 to
// kMaxDetectedSide with more lenses than pixels in one; 0 for none.
std::int32_t ShadedPitch(const std::vector<double>& brightness);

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
    std::vector<Rgb8> m_previous;        // the last row added
    std::vector<double> m_across;        // per column boundary x | x + 1
    std::vector<double> m_down;          // per row boundary y | y + 1
    std::vector<double> m_brightAcross;  // per column
    std::vector<double> m_brightDown;    // per row
    std::vector<std::uint8_t> m_grey;    // the image's brightness, unless it is very large

    // The mean difference of the image's brightness from itself moved by (dx, dy).
    double ShiftDifference(std::int32_t dx, std::int32_t dy) const;
};

// What the pixels of a whole image tell, width x height row by row.
DetectedLayout DetectLayout(const Rgb8* pixels, std::int32_t width, std::int32_t height);
