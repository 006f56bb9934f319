/*
 * Tests how a shown view becomes a saved image and the texts stored with it: the frame's pixels as
 * bytes top row first, words quoted for a POSIX shell, a mirelo-render command line that
 * reproduces the view, and the named text entries. Each test starts from one fixture view of 2 x 3
 * pixels with fixed slider positions, 12 passes and the largest 32-bit seed.
 */
#include <gtest/gtest.h>

#include "app/SavedView.h"
#include "res/ViewControls.h"

namespace {

// Pixel i holds channels i, 10 + i and 20 + i, so every byte of an expected image traces back to
// its pixel; the slider positions read back as Depth of Field 3, Focus 7, Translate X 0, Translate
// Y 100, interpolation off and depth of field on.
ShownView TwoByThree() {
    ShownView view;
    view.width = 2;
    view.height = 3;
    // Row 0 is the bottom row: its pixels are 0 and 1, the top row's 4 and 5.
    for (std::uint8_t i = 0; i < 6; ++i) view.pixels.push_back(Rgb8{i, std::uint8_t(10 + i), std::uint8_t(20 + i)});
    view.positions = SliderPositions{3, 7, 0, 100, BST_UNCHECKED, BST_CHECKED};
    view.passes = 12;
    // The largest unsigned 32-bit value, which the texts must print as 4294967295.
    view.seed = 4294967295u;
    return view;
}

}  // namespace

TEST(SavedView, TheImageIsTheFrameTopRowFirst) {
    // The rows come out reversed, top (pixels 4 and 5), middle (2 and 3), then bottom (0 and 1),
    // each pixel as its red, green and blue bytes.
    const std::vector<unsigned char> expected = {4, 14, 24, 5, 15, 25, 2, 12, 22, 3, 13, 23, 0, 10, 20, 1, 11, 21};
    EXPECT_EQ(TopRowFirst(TwoByThree()), expected);
    ShownView torn = TwoByThree();
    // Five pixels cannot fill 2 x 3, so the result is empty rather than partial.
    torn.pixels.pop_back();
    EXPECT_TRUE(TopRowFirst(torn).empty()) << "pixels that do not fill the frame";
    EXPECT_TRUE(TopRowFirst(ShownView{}).empty()) << "no frame";
}

TEST(SavedView, ShellWordsReadBackAsTheyWere) {
    const struct {
        const char *word, *quoted;
    } cases[] = {
        {"/data/scene.lf", "/data/scene.lf"},   {"", "''"},
        {"my scene.lf", "'my scene.lf'"},       {"it's.lf", "'it'\\''s.lf'"},
        {"$HOME/*.lf", "'$HOME/*.lf'"},         {"-o", "-o"},  // the command puts -- before the light field for this
        {"caf\xC3\xA9.lf", "'caf\xC3\xA9.lf'"},
    };
    // A word of only plain characters stays bare; any other, the empty word included, goes in
    // single quotes, and a quote inside becomes '\'' (close, escaped quote, reopen).
    for (const auto& c : cases) EXPECT_EQ(ShellQuoted(c.word), c.quoted) << c.word;
}

TEST(SavedView, TheCommandLineNamesEverySettingAndThePassesOrTheConvergedImage) {
    ShownView view = TwoByThree();
    EXPECT_EQ(RenderCommandLine(view, "/data/a scene.lf", "/out/view.png"),
              "mirelo-render -o /out/view.png --size 2x3 --dof-size 3 --focus 7 --translate-x 0 --translate-y 100 "
              "--interpolation off --depth-of-field on --passes 12 --seed 4294967295 -- '/data/a scene.lf'");
    // Converged replaces --passes and --seed with --converged; "-odd.lf" stays bare because it
    // follows "--".
    view.converged = true;
    EXPECT_EQ(RenderCommandLine(view, "-odd.lf", "v.png"),
              "mirelo-render -o v.png --size 2x3 --dof-size 3 --focus 7 --translate-x 0 --translate-y 100 "
              "--interpolation off --depth-of-field on --converged -- -odd.lf");
}

TEST(SavedView, TheTextsHoldTheSettingsAndTheCommand) {
    ShownView view = TwoByThree();
    const auto texts = SavedViewTexts(view, "/data/scene.lf", "/out/view.png");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Light Field", "/data/scene.lf"},
        {"Depth of Field", "3"},
        {"Focal Distance", "7"},
        {"Translate X", "0"},
        {"Translate Y", "100"},
        {"Enable Interpolation", "off"},
        {"Enable Depth of Field", "on"},
        {"Passes", "12"},
        {"Seed", "4294967295"},
        {"Command", RenderCommandLine(view, "/data/scene.lf", "/out/view.png")},
        {"Software", "Mirelo"},
    };
    EXPECT_EQ(texts, expected);
    view.converged = true;
    const auto converged = SavedViewTexts(view, "/data/scene.lf", "/out/view.png");
    // Without the Seed entry, Passes moves up to index 7.
    ASSERT_EQ(converged.size(), expected.size() - 1) << "no seed for the converged image";
    EXPECT_EQ(converged[7], (std::pair<std::string, std::string>{"Passes", "converged"}));
}
