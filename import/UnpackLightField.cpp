#include "import/UnpackLightField.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "import/FocusRange.h"
#include "import/ImageDecoding.h"
#include "import/PackSettingsFile.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"

bool UnpackLightField(const std::string& path, const std::string& folder, std::string& error,
                      const std::function<void(int done, int total)>& progress) {
    LightFieldLoadReport report;
    std::unique_ptr<CLightField> lightField;
    try {
        lightField = TryLoadLightField(path, report);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to load " + path;
        return false;
    }
    if (!lightField) {
        error = report.message;
        return false;
    }
    if (report.problem == LightFieldProblem::ShortSamples) {
        error = report.message;
        return false;
    }
    const CLightField& lf = *lightField;
    if (lf.sampleCount == 0) {
        error = path + " holds no samples: a count is zero";
        return false;
    }

    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "cannot make the folder " + folder + ": " + failure.message();
        return false;
    }
    const std::size_t pixels = std::size_t(lf.sCount) * std::size_t(lf.tCount);
    const int total = lf.uCount * lf.vCount;
    for (std::int32_t v = 0; v < lf.vCount; ++v) {
        for (std::int32_t u = 0; u < lf.uCount; ++u) {
            // u runs from the rightmost camera; the columns from the leftmost.
            char name[40];
            std::snprintf(name, sizeof name, "/out_%02d_%02d.png", int(v), int(lf.uCount - 1 - u));
            const Rgb8* view = lf.samples.get() + (std::size_t(v) * std::size_t(lf.uCount) + std::size_t(u)) * pixels;
            if (!WritePngImage(folder + name, lf.sCount, lf.tCount, view, error)) return false;
            if (progress) progress(v * lf.uCount + u + 1, total);
        }
    }
    LightFieldHeader header;
    header.refocusDivisor = lf.refocusDivisor;
    header.refocusNumerator = lf.refocusNumerator;
    header.focusScale = lf.focusScale;
    header.apertureScale = lf.apertureScale;
    header.sShiftDivisor = lf.sShiftDivisor;
    header.tShiftDivisor = lf.tShiftDivisor;
    return WritePackSettings(folder + "/" + kPackSettingsName, HeaderFloats(header), error);
}
