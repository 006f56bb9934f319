#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/ImportLightField.h"
#include "lightfield/LoadProgress.h"

class CLightField;

// What an import into the viewer gave: the light field, or why there is none.
struct ImportOutcome {
    std::unique_ptr<CLightField> lightField;  // null when the import failed or was cancelled
    std::string error;                        // why it failed, naming the file at fault; empty after a cancel
    bool layoutUnknown = false;               // it failed for want of a layout, which options can give
};

// A light field imported from a folder of views or an image (one path), or
// from several files of one folder that are its views, as mirelo-pack
// would pack it with options, counting the views decoded in progress.
ImportOutcome ImportViewerLightField(const std::vector<std::string>& paths, const ImportOptions& options,
                                     LoadProgress& progress);
