/*
 * Runs the importer on one path or on several and turns what it gives into a CLightField for the
 * viewer. A copy of the caller's options sends the importer's progress reports and cancel checks
 * through the shared LoadProgress. On failure the outcome keeps the importer's error, cleared
 * after a cancel, and whether a layout was wanting.
 */
#include "app/ImportedLightField.h"

#include <cstdio>
#include <new>

#include "lightfield/LightField.h"

ImportOutcome ImportViewerLightField(const std::vector<std::string>& paths, const ImportOptions& options,
                                     LoadProgress& progress) {
    ImportOptions counted = options;
    counted.progress = [&progress](int done, int total) {
        progress.total.store(total, std::memory_order_relaxed);
        progress.done.store(done, std::memory_order_relaxed);
    };
    counted.cancelled = [&progress] { return progress.Cancelled(); };
    ImportOutcome outcome;
    ImportedLightField imported;
    const bool done = paths.size() == 1 ? ImportLightField(paths[0], counted, imported, outcome.error)
                                        : ImportLightFieldFiles(paths, counted, imported, outcome.error);
    if (!done) {
        // A cancel is no failure to report, so the caller gets an empty error.
        if (progress.Cancelled()) outcome.error.clear();
        outcome.layoutUnknown = imported.layoutUnknown;
        return outcome;
    }
    // A layout found from an image's pixels is said, as mirelo-pack says it.
    if (!imported.summary.layoutFound.empty()) {
        std::printf("mirelo: %s: %s\n", paths[0].c_str(), imported.summary.layoutFound.c_str());
        std::fflush(stdout);
    }
    // The light field as loading the packed file would give it.
    try {
        outcome.lightField.reset(new CLightField(imported.header, imported.samples.get(), imported.sampleCount));
    } catch (const std::bad_alloc&) {
        outcome.error = "not enough memory for the samples of " + paths[0];
    }
    return outcome;
}
