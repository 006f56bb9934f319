#include "app/ImportedLightField.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    CLightField* lightField = new CLightField(std::string());
    const LightFieldHeader& h = imported.header;
    const std::size_t bytes = imported.samples.size() * sizeof(Rgb8);
    auto* samples = static_cast<Rgb8*>(std::malloc(bytes));
    if (samples == nullptr) {
        std::fprintf(stderr, "mirelo: not enough memory for the samples of %s\n", path.c_str());
        return lightField;
    }
    std::memcpy(samples, imported.samples.data(), bytes);
    lightField->samples.reset(samples);
    lightField->sCount = h.sCount;
    lightField->tCount = h.tCount;
    lightField->uCount = h.uCount;
    lightField->vCount = h.vCount;
    lightField->refocusDivisor = h.refocusDivisor;
    lightField->refocusNumerator = h.refocusNumerator;
    lightField->focusScale = h.focusScale;
    lightField->apertureScale = h.apertureScale;
    lightField->sShiftDivisor = h.sShiftDivisor;
    lightField->tShiftDivisor = h.tShiftDivisor;
    lightField->sampleCount = LightFieldSampleCount(h);
    return lightField;
}
