#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/ImportLightField.h"

// The importer's best guess at a layout that nothing in the input names,
// for the user to confirm or correct: the grid of a folder of views, or
// whether one image is a mosaic or a lenslet image, and its numbers.
struct LayoutGuess {
    ImportLayout layout = ImportLayout::Mosaic;  // Grid, Mosaic or Lenslet
    std::int32_t columns = 0, rows = 0;          // cameras of a grid or a mosaic; 0: no guess
    std::int32_t pitch = 0;                      // pixels per microlens of a lenslet image; 0: no guess
};

// A folder (its images, or only those of onlyFiles when given) is a grid,
// the squarest one that holds every image. An image is a lenslet image when
// its neighbouring pixels differ most at one boundary in every N, for some N
// up to 64; else a mosaic, on the finest grid whose tiles look alike, or
// with no numbers when none do.
LayoutGuess GuessLayout(const std::string& path, const std::vector<std::string>& onlyFiles);

// The squarest columns x rows (columns >= rows) of count views.
void SquarestGrid(std::int32_t count, std::int32_t& columns, std::int32_t& rows);
