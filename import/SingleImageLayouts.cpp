/*
 * Plans the views of a single image that holds a whole light field, either as a grid of equal
 * tiles or as a lenslet image of square microlens blocks. Each plan reads only the image's size,
 * records one file and the camera grid, and lists the views row by row from the top-left.
 */
#include "import/SingleImageLayouts.h"

#include "import/ImageDecoding.h"

bool PlanMosaic(const std::string& path, std::int32_t columns, std::int32_t rows, ViewPlan& plan, std::string& error) {
    std::int32_t width = 0, height = 0;
    if (!ReadImageSize(path, width, height, error)) return false;
    // Tiles must divide the image exactly. 4500 x 4500 into 9 x 9 gives 500 x 500 views, and the
    // view at row 2, column 3 starts at pixel (1500, 1000).
    if (columns < 1 || rows < 1 || width % columns != 0 || height % rows != 0) {
        error = path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, which do not divide into " + std::to_string(columns) + " x " + std::to_string(rows) +
                " views of equal size";
        return false;
    }
    plan.files = {path};
    plan.columns = columns;
    plan.rows = rows;
    plan.width = width / columns;
    plan.height = height / rows;
    plan.views.clear();
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < columns; ++column)
            plan.views.push_back(ViewSource{ViewSource::Kind::Tile, 0, column * plan.width, row * plan.height});
    return true;
}

bool PlanLenslet(const std::string& path, std::int32_t pitch, std::int32_t views, ViewPlan& plan, std::string& error) {
    std::int32_t width = 0, height = 0;
    if (!ReadImageSize(path, width, height, error)) return false;
    // A pitch of 15 keeps 9 x 9 views by default, and a pitch of 7 keeps all 7 x 7.
    if (views == 0) views = pitch >= 11 ? 9 : pitch;
    if (views > pitch) {
        error = "cannot keep " + std::to_string(views) + " x " + std::to_string(views) + " views of " + path +
                ": its microlenses are " + std::to_string(pitch) + " pixels across";
        return false;
    }
    // A partial lens at the right or bottom edge is left out.
    if (width / pitch < 2 || height / pitch < 2) {
        error = path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels: too small for microlenses of " + std::to_string(pitch) + " pixels";
        return false;
    }
    plan.files = {path};
    plan.columns = views;
    plan.rows = views;
    // Integer division gives one view pixel per whole lens: 1000 pixels at a pitch of 15 give
    // views 66 pixels wide.
    plan.width = width / pitch;
    plan.height = height / pitch;
    plan.pitch = pitch;
    plan.views.clear();
    // The kept views are centred in each lens. Pitch 15 with 9 views gives first = 3, so the lens
    // offsets used are 3 to 11. Here x and y are that offset within a lens, not a pixel position
    // in the image.
    const std::int32_t first = (pitch - views) / 2;
    for (std::int32_t row = 0; row < views; ++row)
        for (std::int32_t column = 0; column < views; ++column)
            plan.views.push_back(ViewSource{ViewSource::Kind::Lenslet, 0, first + column, first + row});
    return true;
}
