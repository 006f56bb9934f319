#include "app/ImportedLightField.h"

#include <cstdio>
#include <new>

#include "import/ImportLightField.h"
#include "lightfield/LightField.h"

CLightField* NewImportedLightField(const std::string& path) {
    ImportedLightField imported;
    std::string error;
    if (!ImportLightField(path, ImportOptions(), imported, error)) {
        std::fprintf(stderr, "mirelo: %s\n", error.c_str());
        return new CLightField(std::string());
    }
    // The light field as loading the packed file would give it.
    try {
        return new CLightField(imported.header, imported.samples.data(), imported.samples.size());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mirelo: not enough memory for the samples of %s\n", path.c_str());
        return new CLightField(std::string());
    }
}
