#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "TempDir.h"
#include "import/LayoutGuess.h"

namespace {

std::string LayoutText(const LayoutGuess& g) {
    if (g.layout == ImportLayout::Lenslet) return "lenslet " + std::to_string(g.pitch);
    return std::string(g.layout == ImportLayout::Grid ? "grid " : "mosaic ") + std::to_string(g.columns) + "x" +
           std::to_string(g.rows);
}

// The sample scene's views as one image, tiled or interleaved: the guess
// finds the layout and its numbers, the finest tiling of a mosaic (not a
// coarser one whose tiles hold several views) and the shortest period of a
// lenslet image.
TEST(LayoutGuess, FindsTheLayoutOfOneImage) {
    TempDir dir;
    const struct {
        const char* name;
        RgbImage image;
        const char* guess;
    } cases[] = {
        {"mosaic5", SceneMosaic(SampleGrid{40, 32, 5, 5}), "mosaic 5x5"},
        {"mosaic9x3", SceneMosaic(SampleGrid{36, 30, 9, 3}), "mosaic 9x3"},
        {"mosaic8", SceneMosaic(SampleGrid{48, 48, 8, 8}), "mosaic 8x8"},
        {"lenslet5", SceneLenslet(SampleGrid{64, 48, 5, 5}), "lenslet 5"},
        {"lenslet9", SceneLenslet(SampleGrid{48, 40, 9, 9}), "lenslet 9"},
        {"flat", RgbImage{90, 60, std::vector<Rgb8>(90 * 60, Rgb8{40, 80, 120})}, "mosaic 0x0"},  // no numbers
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".png");
        WriteTestPng(path, c.image);
        EXPECT_EQ(LayoutText(GuessLayout(path, {})), c.guess) << c.name;
    }
    EXPECT_EQ(LayoutText(GuessLayout(dir.File("missing.png"), {})), "mosaic 0x0") << "an image that does not read";
}

// A folder's grid is the squarest that holds every image: only the images
// count, of the folder or of the files chosen from it.
TEST(LayoutGuess, AFoldersGridIsTheSquarestThatHoldsItsImages) {
    const struct {
        int count, columns, rows;
    } grids[] = {{81, 9, 9}, {12, 4, 3}, {7, 7, 1}, {1, 1, 1}, {0, 0, 0}, {289, 17, 17}, {18, 6, 3}};
    for (const auto& g : grids) {
        std::int32_t columns = -1, rows = -1;
        SquarestGrid(g.count, columns, rows);
        EXPECT_EQ(std::to_string(columns) + "x" + std::to_string(rows),
                  std::to_string(g.columns) + "x" + std::to_string(g.rows))
            << g.count << " images";
    }
    TempDir dir;
    EXPECT_EQ(LayoutText(GuessLayout(dir.File(""), {"a.png", "b.png", "c.jpg", "d.png", "notes.txt"})), "grid 2x2");
    WriteSceneViews(SampleGrid{8, 8, 3, 2}, dir.File(""),
                    [](const SampleGrid&, int row, int column) { return "view" + std::to_string(row * 3 + column); });
    EXPECT_EQ(LayoutText(GuessLayout(dir.File(""), {})), "grid 3x2");
}

}  // namespace
