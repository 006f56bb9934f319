#include "import/ViewPlan.h"

#include <utility>

void OrientViewPlan(ViewPlan& plan, bool flipX, bool flipY, bool transpose) {
    // The files as given run row by row; with transpose they ran column by
    // column, so the camera at (row, column) of the plan is at (column, row).
    std::int32_t columns = plan.columns;
    std::int32_t rows = plan.rows;
    std::vector<ViewSource> views(plan.views.size());
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            const ViewSource& source = plan.views[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
            std::int32_t r = transpose ? column : row;
            std::int32_t c = transpose ? row : column;
            const std::int32_t outColumns = transpose ? rows : columns;
            const std::int32_t outRows = transpose ? columns : rows;
            if (flipX) c = outColumns - 1 - c;
            if (flipY) r = outRows - 1 - r;
            views[std::size_t(r) * std::size_t(outColumns) + std::size_t(c)] = source;
        }
    }
    if (transpose) std::swap(columns, rows);
    plan.columns = columns;
    plan.rows = rows;
    plan.views = std::move(views);
}
