/*
 * Tests how the import settles on a disparity range and turns it into a focus plan. ChooseRange
 * picks a range from the options and the view plan and says whether an estimate is still needed;
 * TakeEstimate supplies that estimate; PlanImportFocus then checks the range against a
 * FocusGeometry and yields the shear, the focus values, the source named in the summary and any
 * note or error. Each test runs a table of cases through that order of calls.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "import/FocusChoice.h"

namespace {

// Ranges are compared as text so one EXPECT_EQ covers both a missing range and its two bounds and
// prints readably on failure; std::to_string keeps six decimals, so {-1, 2} reads
// "-1.000000:2.000000".
std::string RangeText(const std::optional<DisparityRange>& range) {
    return range ? std::to_string(range->farthest) + ":" + std::to_string(range->nearest) : "none";
}

// The range comes from --disparity, else the input, else (unless the
// folder's header floats are kept) the estimate.
TEST(FocusChoice, RangeComesFromTheOptionThenTheInputThenTheEstimate) {
    // The option and the input get different bounds, so the expected text shows which one won.
    const DisparityRange given{-1.0, 2.0}, read{0.5, 1.5};
    struct Case {
        bool option, input, floats;
        std::optional<DisparityRange> range;
        const char* source;
        bool estimate;
    };
    // The option wins over both other sources; with no option the input wins; with neither, kept
    // header floats leave no range and no estimate; only when all three are absent is an estimate
    // asked for.
    const Case cases[] = {
        {true, true, false, given, "--disparity", false},
        {true, false, true, given, "--disparity", false},
        {false, true, false, read, "parameters.cfg", false},
        {false, true, true, read, "parameters.cfg", false},
        {false, false, true, std::nullopt, "--disparity", false},
        {false, false, false, std::nullopt, "--disparity", true},
    };
    for (const Case& c : cases) {
        ImportOptions options;
        if (c.option) options.disparity = given;
        ViewPlan plan;
        if (c.input) {
            plan.disparity = read;
            plan.disparitySource = "parameters.cfg";
        }
        // The six floats are all zero; the cases vary only whether they are set at all.
        if (c.floats) plan.headerFloats = std::array<float, 6>{};
        const FocusChoice choice = ChooseRange(options, plan);
        // A label for failure output, such as "--disparity input " for the first case.
        const std::string what =
            std::string(c.option ? "--disparity " : "") + (c.input ? "input " : "") + (c.floats ? "floats" : "");
        EXPECT_EQ(RangeText(choice.range), RangeText(c.range)) << what;
        // Without a range the source is not compared, so the "--disparity" in the last two rows is
        // never checked.
        if (c.range) {
            EXPECT_EQ(choice.source, c.source) << what;
        }
        EXPECT_EQ(choice.estimate, c.estimate) << what;
    }
}

// What the summary says the focus came from, and the focus: the shear puts
// the nearest disparity at four times the farthest, as Focal Distance 0
// focuses four times what 10 does; without it the views stay.
TEST(FocusChoice, PlansTheFocusOfTheRangeChosen) {
    struct Case {
        std::optional<DisparityRange> range;
        bool estimate, floats, shear;
        double scale;
        const char* source;
        bool note;
    };
    const Case cases[] = {
        {DisparityRange{-1.0, 1.0}, false, false, true, 1.0, "--disparity", false},
        {DisparityRange{-1.0, 1.0}, false, false, true, 0.5, "--disparity", false},
        {DisparityRange{1.0, 3.0}, false, false, false, 1.0, "--disparity", false},
        {DisparityRange{0.5, 3.0}, false, false, false, 1.0, "--disparity", true},    // 10 misses the farthest
        {DisparityRange{-2.0, -1.0}, false, false, false, 1.0, "--disparity", true},  // one sign: a note
        {std::nullopt, false, true, true, 1.0, "mirelo-pack.json", false},
        {std::nullopt, true, false, true, 0.5, "none known (the default)", true},
    };
    // Views of 32 x 32 pixels in a 3 x 3 grid, going by the "3 x 3 views of 32 x 24 pixels"
    // wording the refusal test gets for its own geometry.
    const FocusGeometry geometry{32, 32, 3, 3};
    for (const Case& c : cases) {
        ImportOptions options;
        options.shear = c.shear;
        if (c.range) options.disparity = c.range;
        ViewPlan plan;
        if (c.floats) plan.headerFloats = std::array<float, 6>{};
        FocusChoice choice = ChooseRange(options, plan);
        ASSERT_EQ(choice.estimate, c.estimate) << RangeText(c.range);
        // The estimate finds nothing, which should lead to the default focus and its note.
        if (c.estimate) TakeEstimate(choice, std::nullopt, "nothing matched");
        FocusPlan focus;
        std::string source, error;
        ASSERT_TRUE(PlanImportFocus("/data/scene", options, plan, choice, geometry, c.scale, focus, source, error))
            << RangeText(c.range) << ": " << error;
        const std::string what =
            RangeText(c.range) + (c.shear ? "" : " --no-shear") + " at scale " + std::to_string(c.scale);
        EXPECT_EQ(source, c.source) << what;
        EXPECT_EQ(!focus.note.empty(), c.note) << what << ": " << focus.note;
        if (!c.range) {
            const FocusPlan fallback = DefaultFocus();
            EXPECT_EQ(focus.shear, 0.0) << what;
            // The default near focus follows c.scale except when header floats are kept; at scale
            // 0.5 it is half the default.
            EXPECT_DOUBLE_EQ(focus.focusNear, fallback.focusNear * (c.floats ? 1.0 : c.scale)) << what;
            if (c.estimate) {
                EXPECT_NE(focus.note.find("--disparity MIN:MAX sets it"), std::string::npos);
            }
            continue;
        }
        if (c.shear) {
            // Worked for {-1, 1}: 1 + s = 4(-1 + s) gives s = 5/3, so at scale 1 focusFar is 2/3
            // and focusNear 8/3, and at scale 0.5 focusFar is 1/3.
            EXPECT_NEAR(c.range->nearest + focus.shear, 4.0 * (c.range->farthest + focus.shear), 1e-9) << what;
            EXPECT_NEAR(focus.focusFar, (c.range->farthest + focus.shear) * c.scale, 1e-9) << what;
        } else {
            EXPECT_EQ(focus.shear, 0.0) << what;
        }
        // The four-to-one ratio of near to far focus is checked in both branches, sheared or not.
        EXPECT_NEAR(focus.focusNear, 4.0 * focus.focusFar, 1e-9) << what;
    }
}

// A range that would move the outer views past their own size is refused
// with a message that names where it came from and what it does not fit.
TEST(FocusChoice, RangeThatDoesNotFitNamesItsOrigin) {
    // Forty pixels per camera step is more than both the 32-pixel width and the 24-pixel height of
    // the views below.
    const DisparityRange wide{0.0, 40.0};
    struct Case {
        const char* given;  // "option", "estimate" or the input's source
        const char* start;  // of the message
    };
    const Case cases[] = {
        {"option", "--disparity: disparities from 0 to 40 do not fit 3 x 3 views of 32 x 24 pixels: "},
        {"estimate", "the estimated disparity range: disparities from 0 to 40 do not fit "},
        {"parameters.cfg", "/data/scene/parameters.cfg: disparities from 0 to 40 do not fit "},
        {"the ground truth (gt_disp_lowres.pfm)",
         "/data/scene: the ground truth (gt_disp_lowres.pfm): disparities from 0 to 40 do not fit "},
    };
    const FocusGeometry geometry{32, 24, 3, 3};
    for (const Case& c : cases) {
        const std::string given = c.given;
        ImportOptions options;
        ViewPlan plan;
        if (given == "option") {
            options.disparity = wide;
        } else if (given != "estimate") {
            plan.disparity = wide;
            plan.disparitySource = given;
        }
        FocusChoice choice = ChooseRange(options, plan);
        // With no option and no input an estimate is asked for, and the wide range is handed in as
        // its result so that case is refused the same way.
        if (choice.estimate) TakeEstimate(choice, wide, "the sweep");
        FocusPlan focus;
        std::string source, error;
        EXPECT_FALSE(PlanImportFocus("/data/scene", options, plan, choice, geometry, 1.0, focus, source, error))
            << given;
        // Only the start of the message is compared: the option is named by its flag, the estimate
        // by description, parameters.cfg by its path under the folder, and any other source
        // follows the folder path.
        EXPECT_EQ(error.compare(0, std::string(c.start).size(), c.start), 0) << given << ": " << error;
        EXPECT_NE(error.find("the nearest disparity, 40 pixels per camera step"), std::string::npos) << error;
    }
    // Down the grid the height is the limit: 14 pixels per step fit views
    // 64 pixels wide but not 12 high.
    ImportOptions options;
    options.disparity = DisparityRange{0.0, 14.0};
    options.shear = false;
    // An empty plan, so the range comes from the option alone.
    const ViewPlan plan;
    FocusPlan focus;
    std::string source, error;
    EXPECT_FALSE(PlanImportFocus("/data/scene", options, plan, ChooseRange(options, plan), FocusGeometry{64, 12, 3, 3},
                                 1.0, focus, source, error));
    EXPECT_NE(error.find("more than their height of 12"), std::string::npos) << error;
}

}  // namespace
