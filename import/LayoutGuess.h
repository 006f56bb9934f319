#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/ImportLightField.h"
#include "import/LayoutDetection.h"

// The importer's best guess at a layout that nothing in the input names,
// for the user to confirm or correct: the grid of a folder of views, or
// whether one image is a mosaic or a lenslet image, and its numbers.
struct LayoutGuess {
    ImportLayout layout = ImportLayout::Mosaic;  // Grid, Mosaic or Lenslet
    std::int32_t columns = 0, rows = 0;          // cameras of a grid or a mosaic; 0: no guess
    std::int32_t pitch = 0;                      // pixels per microlens of a lenslet image; 0: no guess
};

// A folder (its images, or only those of onlyFiles when given) is a grid,
// the squarest one that holds every image. An image is what
// DetectImageLayout finds in it, or a mosaic with no numbers when it cannot
// tell.
LayoutGuess GuessLayout(const std::string& path, const std::vector<std::string>& onlyFiles);

// Decodes the image at path into the layout detector (LayoutDetection.h):
// false with a message when it does not decode; found.kind Unknown when its
// pixels cannot tell.
bool DetectImageLayout(const std::string& path, DetectedLayout& found, std::string& error);

// What the detector found, as the tools say it ("lenslet image, 14 x 14
// pixels per lens, found from the image", with a multiplication sign);
// empty for Unknown.
std::string FoundLayoutText(const DetectedLayout& found);

// The squarest columns x rows (columns >= rows) of count views.
void SquarestGrid(std::int32_t count, std::int32_t& columns, std::int32_t& rows);
