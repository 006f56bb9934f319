#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/ImportLightField.h"

class ArrayViews;

// Where one view's pixels are found.
struct ViewSource {
    enum class Kind {
        Whole,    // the whole file
        Tile,     // a width x height rectangle of the file at (x, y)
        Lenslet,  // pixel (x + pitch i, y + pitch j) of the file for each view pixel (i, j)
        Array,    // the view of camera column x, row y of ViewPlan::array
    };
    Kind kind = Kind::Whole;
    int file = 0;  // index into ViewPlan::files
    std::int32_t x = 0, y = 0;
};

// What a layout found in its input: the files, the camera grid and where
// each camera's view is, before anything is decoded.
struct ViewPlan {
    ImportLayout layout = ImportLayout::Detect;
    bool layoutUnknown = false;  // planning failed: nothing tells the layout, the options must
    std::string layoutFound;     // how the layout was found from the image's pixels, or empty
    std::vector<std::string> files;
    std::int32_t columns = 0, rows = 0;  // cameras
    std::int32_t width = 0, height = 0;  // pixels of one view as found
    std::int32_t pitch = 0;              // lenslet pitch
    // Row by row from the top-left camera: the camera moves right along a
    // row and down from row to row.
    std::vector<ViewSource> views;

    std::optional<DisparityRange> disparity;  // what the input says of its scene
    std::string disparitySource;              // where that came from
    // The six header floats of a folder that mirelo-pack --unpack wrote.
    std::optional<std::array<float, 6>> headerFloats;
    // The files read besides the images: parameters.cfg, mirelo-pack.json.
    std::vector<std::string> settingsFiles;
    // The views of an HDF5, MATLAB or NumPy array file.
    std::shared_ptr<ArrayViews> array;
    bool optionAtFault = false;  // on failure: an option (--axes) was wrong, not the input
};

// Mirrors and transposes the camera grid as the options ask.
void OrientViewPlan(ViewPlan& plan, bool flipX, bool flipY, bool transpose);
