#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportFixtures.h"
#include "TempDir.h"
#include "import/LayoutPlanning.h"
#include "import/SingleImageLayouts.h"
#include "import/ViewPlan.h"

namespace {

// Where each view of a plan starts, "x,y" row by row.
std::string Origins(const ViewPlan& plan) {
    std::string text;
    for (const ViewSource& view : plan.views)
        text += (text.empty() ? "" : " ") + std::to_string(view.x) + "," + std::to_string(view.y);
    return text;
}

// Which file each view of a plan comes from, row by row ("0 1 2 / 3 4 5").
std::string Files(const ViewPlan& plan) {
    std::string text;
    for (std::size_t i = 0; i < plan.views.size(); ++i) {
        if (i > 0) text += i % std::size_t(plan.columns) == 0 ? " / " : " ";
        text += std::to_string(plan.views[i].file);
    }
    return text;
}

struct TilingCase {
    std::int32_t width, height;  // of the image
    std::int32_t columns, rows;  // asked for; a lenslet case's pitch in columns and its views in rows
    const char* origins;         // the tiles, or nullptr for an error
    const char* message;         // part of the error
};

TEST(MosaicPlan, TilesTheImageRowByRowFromTheTopLeft) {
    const TilingCase cases[] = {
        {12, 8, 3, 2, "0,0 4,0 8,0 0,4 4,4 8,4", nullptr},
        {12, 8, 1, 1, "0,0", nullptr},
        {12, 8, 1, 4, "0,0 0,2 0,4 0,6", nullptr},
        {12, 8, 12, 1, "0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0 8,0 9,0 10,0 11,0", nullptr},
        {12, 8, 5, 2, nullptr, "12 x 8 pixels, which do not divide into 5 x 2 views of equal size"},
        {12, 8, 3, 3, nullptr, "do not divide into 3 x 3 views"},
        {12, 8, 24, 1, nullptr, "do not divide into 24 x 1 views"},
        {12, 8, 0, 2, nullptr, "do not divide into 0 x 2 views"},
    };
    for (const TilingCase& c : cases) {
        TempDir dir;
        const std::string path = dir.File("mosaic.png");
        WritePng(path, FlatView(c.width, c.height, 0));
        ViewPlan plan;
        std::string error;
        const bool planned = PlanMosaic(path, c.columns, c.rows, plan, error);
        const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        if (c.origins == nullptr) {
            EXPECT_FALSE(planned) << what;
            EXPECT_NE(error.find(c.message), std::string::npos) << what << ": " << error;
            EXPECT_NE(error.find(path), std::string::npos) << what << ": " << error;
            continue;
        }
        ASSERT_TRUE(planned) << what << ": " << error;
        EXPECT_EQ(plan.columns, c.columns) << what;
        EXPECT_EQ(plan.rows, c.rows) << what;
        EXPECT_EQ(plan.width, c.width / c.columns) << what;
        EXPECT_EQ(plan.height, c.height / c.rows) << what;
        EXPECT_EQ(Origins(plan), c.origins) << what;
        for (const ViewSource& view : plan.views) EXPECT_EQ(view.kind, ViewSource::Kind::Tile) << what;
        EXPECT_EQ(plan.files, std::vector<std::string>{path});
    }
}

// A lenslet image keeps the central views of each lens: the outer ones
// are vignetted, and a partial lens at the edge is left out.
TEST(MosaicPlan, LensletPlanKeepsTheCentralViewsOfWholeLenses) {
    const TilingCase cases[] = {
        {9, 6, 3, 0, "0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2 2,2", nullptr},  // all of a small pitch
        {10, 7, 3, 1, "1,1", nullptr},                                 // the centre, partial lenses dropped
        {24, 24, 4, 2, "1,1 2,1 1,2 2,2", nullptr},
        {9, 6, 3, 4, nullptr, "cannot keep 4 x 4 views"},
        {5, 40, 3, 0, nullptr, "too small for microlenses of 3 pixels"},
    };
    for (const TilingCase& c : cases) {
        TempDir dir;
        const std::string path = dir.File("lenslet.png");
        WritePng(path, FlatView(c.width, c.height, 0));
        ViewPlan plan;
        std::string error;
        const bool planned = PlanLenslet(path, c.columns, c.rows, plan, error);
        const std::string what = "pitch " + std::to_string(c.columns) + ", views " + std::to_string(c.rows);
        if (c.origins == nullptr) {
            EXPECT_FALSE(planned) << what;
            EXPECT_NE(error.find(c.message), std::string::npos) << what << ": " << error;
            continue;
        }
        ASSERT_TRUE(planned) << what << ": " << error;
        EXPECT_EQ(plan.width, c.width / c.columns) << what;
        EXPECT_EQ(plan.height, c.height / c.columns) << what;
        EXPECT_EQ(Origins(plan), c.origins) << what;
    }
    // Nine of a large pitch by default.
    TempDir dir;
    WritePng(dir.File("big.png"), FlatView(26, 26, 0));
    ViewPlan plan;
    std::string error;
    ASSERT_TRUE(PlanLenslet(dir.File("big.png"), 13, 0, plan, error)) << error;
    EXPECT_EQ(plan.columns, 9);
    EXPECT_EQ(plan.views.front().x, 2);
}

ViewPlan NumberedPlan(std::int32_t columns, std::int32_t rows) {
    ViewPlan plan;
    plan.columns = columns;
    plan.rows = rows;
    for (int i = 0; i < columns * rows; ++i) plan.views.push_back(ViewSource{ViewSource::Kind::Whole, i, 0, 0});
    return plan;
}

struct OrientationCase {
    bool flipX, flipY, transpose;
    std::int32_t columns, rows;  // after
    const char* files;           // of each camera after, row by row
};

// Files 0 to 5 of a 3 x 2 grid, taken row by row from the top left.
TEST(Orientation, MirrorsAndTransposesTheCameraGrid) {
    const OrientationCase cases[] = {
        {false, false, false, 3, 2, "0 1 2 / 3 4 5"},
        {true, false, false, 3, 2, "2 1 0 / 5 4 3"},
        {false, true, false, 3, 2, "3 4 5 / 0 1 2"},
        {true, true, false, 3, 2, "5 4 3 / 2 1 0"},
        {false, false, true, 2, 3, "0 3 / 1 4 / 2 5"},
        // The flips apply to the grid as transposed.
        {true, false, true, 2, 3, "3 0 / 4 1 / 5 2"},
        {false, true, true, 2, 3, "2 5 / 1 4 / 0 3"},
        {true, true, true, 2, 3, "5 2 / 4 1 / 3 0"},
    };
    for (const OrientationCase& c : cases) {
        ViewPlan plan = NumberedPlan(3, 2);
        OrientViewPlan(plan, c.flipX, c.flipY, c.transpose);
        const std::string what = std::string(c.flipX ? " --flip-x" : "") + (c.flipY ? " --flip-y" : "") +
                                 (c.transpose ? " --transpose" : "");
        EXPECT_EQ(plan.columns, c.columns) << what;
        EXPECT_EQ(plan.rows, c.rows) << what;
        EXPECT_EQ(Files(plan), c.files) << what;
    }
}

// A grid folder's files in natural name order, through the whole planning:
// the transpose lays files taken column by column out as rows for the
// orientation to turn back, and a serpentine capture's every other row
// (column, transposed) runs backwards.
TEST(Orientation, GridFolderOrderWithTransposeAndSerpentine) {
    struct Case {
        bool transpose, serpentine, flipX;
        const char* files;
    };
    const Case cases[] = {
        {false, false, false, "0 1 2 / 3 4 5"}, {false, true, false, "0 1 2 / 5 4 3"},
        {true, false, false, "0 2 4 / 1 3 5"},  {true, true, false, "0 3 4 / 1 2 5"},
        {false, true, true, "2 1 0 / 3 4 5"},
    };
    TempDir dir;
    const std::string folder = dir.File("views");
    std::filesystem::create_directory(folder);
    // Natural order: view2 before view10.
    for (int i : {1, 2, 3, 4, 5, 10}) WritePng(folder + "/view" + std::to_string(i) + ".png", FlatView(4, 4, 0));
    for (const Case& c : cases) {
        ImportOptions options;
        options.columns = 3;
        options.rows = 2;
        options.transpose = c.transpose;
        options.serpentine = c.serpentine;
        options.flipX = c.flipX;
        ViewPlan plan;
        std::string error;
        ASSERT_TRUE(PlanLayout(folder, options, plan, error)) << error;
        const std::string what = std::string(c.transpose ? " --transpose" : "") +
                                 (c.serpentine ? " --serpentine" : "") + (c.flipX ? " --flip-x" : "");
        EXPECT_EQ(plan.columns, 3) << what;
        EXPECT_EQ(Files(plan), c.files) << what;
        EXPECT_EQ(plan.files.back(), folder + "/view10.png");
    }
}

}  // namespace
