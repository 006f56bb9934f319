/*
 * Picks where an import's disparity range comes from and turns it into a focus plan. ChooseRange
 * prefers --disparity, then the range the view plan read from the input; with neither, it marks
 * the choice for estimation unless the plan has header floats. TakeEstimate then puts the
 * estimated range and how it was found into the choice. PlanImportFocus comes last: it plans the
 * focus from the chosen range and checks that it fits the views, or else keeps the header floats,
 * or else falls back to the default focus scaled to the written width.
 */
#include "import/FocusChoice.h"

#include "lightfield/NumberText.h"

FocusChoice ChooseRange(const ImportOptions& options, const ViewPlan& plan) {
    FocusChoice choice;
    if (options.disparity) {
        choice.range = options.disparity;
        choice.source = "--disparity";
    } else if (plan.disparity) {
        choice.range = plan.disparity;
        choice.source = plan.disparitySource;
    } else {
        choice.source = "--disparity";
        // Estimation is skipped when the plan has header floats, because PlanImportFocus keeps
        // those as the focus.
        choice.estimate = !plan.headerFloats;
    }
    return choice;
}

void TakeEstimate(FocusChoice& choice, const std::optional<DisparityRange>& range, const std::string& how) {
    choice.range = range;
    choice.source = "the estimate (" + how + ")";
}

bool PlanImportFocus(const std::string& path, const ImportOptions& options, const ViewPlan& plan,
                     const FocusChoice& choice, const FocusGeometry& geometry, double scale, FocusPlan& focus,
                     std::string& focusSource, std::string& error) {
    // Set first so that focus has a value on every path, the failing one included.
    focus = DefaultFocus();
    if (choice.range) {
        const DisparityRange& range = *choice.range;
        focus = PlanFocus(range, options.shear, scale);
        focusSource = choice.source;
        const std::string problem = FocusRangeProblem(range, focus, scale, geometry);
        // On failure, the origin below names --disparity, the estimate, or the file: a source that
        // starts with "the " (a ground truth) or any array file's source becomes "path: source",
        // and a folder's parameters.cfg becomes "path/parameters.cfg".
        if (problem.empty()) return true;
        // A file's source is named by the file: an array file's by its own
        // path, a folder's ("parameters.cfg") under the folder's.
        const std::string origin = options.disparity ? "--disparity"
                                   : choice.estimate ? "the estimated disparity range"
                                   : plan.array || choice.source.compare(0, 4, "the ") == 0
                                       ? path + ": " + choice.source
                                       : path + "/" + choice.source;
        error = origin + ": disparities from " + DoubleText(range.farthest) + " to " + DoubleText(range.nearest) +
                " do not fit " + std::to_string(geometry.columns) + " x " + std::to_string(geometry.rows) +
                " views of " + std::to_string(geometry.width) + " x " + std::to_string(geometry.height) +
                " pixels: " + problem;
        return false;
    }
    if (plan.headerFloats) {
        focusSource = "mirelo-pack.json";
        return true;
    }
    // The default focus is in pixels at the views' own size, so it is scaled to the written width.
    // The header-floats path above returns before this step and keeps the unscaled default.
    focus.focusNear *= scale;
    focus.focusFar *= scale;
    focusSource = "none known (the default)";
    if (choice.estimate)
        focus.note =
            "the estimate found no clear disparity in the views (too flat, too unlike one another "
            "or too small to sweep), so the focus is the default; --disparity MIN:MAX sets it";
    return true;
}
