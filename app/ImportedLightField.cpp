#include "app/ImportedLightField.h"

#include <cstdio>
#include <new>

#include "import/ImportLightField.h"
#include "lightfield/LightField.h"

CLightField* NewImportedLightField(const std::string& path, LoadProgress& progress) {
    ImportOptions options;
    options.progress = [&progress](int done, int total) {
        progress.total.store(total, std::memory_order_relaxed);
        progress.done.store(done, std::memory_order_relaxed);
    };
    options.cancelled = [&progress] { return progress.Cancelled(); };
    ImportedLightField imported;
    std::string error;
    if (!ImportLightField(path, options, imported, error)) {
        if (!progress.Cancelled()) std::fprintf(stderr, "mirelo: %s\n", error.c_str());
        return new CLightField(std::string());
    }
    // The light field as loading the packed file would give it.
    try {
        return new CLightField(imported.header, imported.samples.get(), imported.sampleCount);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mirelo: not enough memory for the samples of %s\n", path.c_str());
        return new CLightField(std::string());
    }
}
