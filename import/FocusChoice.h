#pragma once

#include <optional>
#include <string>

#include "analysis/FocusRange.h"
#include "import/ImportLightField.h"
#include "import/ViewPlan.h"

// Where an import's disparity range comes from, and the focus it gives.
// In order: --disparity, what the input says (a ground truth,
// parameters.cfg, an array file's), the header floats of a folder that
// mirelo-pack --unpack wrote, and else the estimate from the views.

struct FocusChoice {
    std::optional<DisparityRange> range;  // nothing: none given, read or estimated
    std::string source;                   // where range came from: "--disparity", a file's name, "the estimate (...)"
    bool estimate = false;                // nothing gave a range: the views are swept for one
};

// The range the options or the input give; estimate when there is none and
// no header floats to keep either.
FocusChoice ChooseRange(const ImportOptions& options, const ViewPlan& plan);

// Hands the estimate's range (nothing when it found none) and how it was
// found over to choice.
void TakeEstimate(FocusChoice& choice, const std::optional<DisparityRange>& range, const std::string& how);

// The focus of choice for views of geometry (as found, before resampling)
// written at scale times their width, and in focusSource where it came
// from for the summary. False when the range does not fit the views, with
// a message naming the range's origin: --disparity, the estimate, or the
// file of path that gave it.
bool PlanImportFocus(const std::string& path, const ImportOptions& options, const ViewPlan& plan,
                     const FocusChoice& choice, const FocusGeometry& geometry, double scale, FocusPlan& focus,
                     std::string& focusSource, std::string& error);
