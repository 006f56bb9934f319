/*
 * Lays out a folder of plain image files as a camera grid. Only names with an image extension
 * count, sorted in natural order, and there must be exactly columns times rows of them. Each kept
 * file becomes one view that reads its own file index, so the views fill the grid row by row in
 * sorted order.
 */
#include <algorithm>

#include "import/FolderLayouts.h"
#include "import/ImageDecoding.h"
#include "import/NaturalOrder.h"

bool PlanGridFolder(const std::string& folder, const std::vector<std::string>& names, std::int32_t columns,
                    std::int32_t rows, bool transposed, ViewPlan& plan, std::string& error) {
    std::vector<std::string> images;
    for (const std::string& name : names)
        if (HasImageExtension(name)) images.push_back(name);
    std::sort(images.begin(), images.end(), NaturalLess);
    // For example, a 9 x 9 grid needs exactly 81 images; 80 or 82 fail with the count in the
    // message.
    const std::size_t count = std::size_t(columns) * std::size_t(rows);
    if (images.size() != count) {
        error = folder + " holds " + std::to_string(images.size()) + " images, but a grid of " +
                std::to_string(columns) + " x " + std::to_string(rows) + " needs " + std::to_string(count);
        return false;
    }
    // Files that run column by column are laid out here as rows, for the
    // transpose to turn them back.
    plan.columns = transposed ? rows : columns;
    plan.rows = transposed ? columns : rows;
    // Both lists are cleared first, so each view's file index equals its position in the list.
    plan.files.clear();
    plan.views.clear();
    for (const std::string& name : images) {
        ViewSource source;
        source.file = int(plan.files.size());
        plan.files.push_back(folder + "/" + name);
        plan.views.push_back(source);
    }
    return true;
}
