/*
 * Writes a light field file out as one PNG per camera plus a settings file of its six header
 * floats, all or nothing. It first inspects the target folder and refuses one in use unless
 * forced. It then loads the file and refuses anything a folder cannot reproduce. Every output is
 * written to a temporary beside its target and committed only once all are finished. Last, it
 * deletes the views of an earlier, larger unpack that this file lacks.
 */
#include "import/UnpackLightField.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "analysis/FocusRange.h"
#include "import/FolderLayouts.h"
#include "import/ImageDecoding.h"
#include "import/ImageEncoding.h"
#include "import/PackSettingsFile.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/SafeFileWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ViewName(int row, int column) {
    char name[40];
    std::snprintf(name, sizeof name, "out_%02d_%02d.png", row, column);
    return name;
}

// Whether name is one of the views an unpack of rows x columns cameras writes.
bool IsViewWritten(const std::string& name, int rows, int columns) {
    int row = 0, column = 0;
    char end = 0;
    // The scan only checks the shape; comparing with ViewName rejects other spellings.
    // "out_3_04.png" and "out_+3_04.png" both scan as row 3, but neither is the "out_03_04.png"
    // that gets written, and text after the g also fails the comparison.
    if (std::sscanf(name.c_str(), "out_%4d_%4d.pn%c", &row, &column, &end) != 3 || end != 'g') return false;
    return row >= 0 && row < rows && column >= 0 && column < columns && name == ViewName(row, column);
}

// What a folder holds before the unpack: the camera-array views a pack of it
// would read, and the first file that says the folder is in use.
struct FolderContents {
    // Stays false when the folder is missing, so Unpack knows to create it, and to remove it again
    // after a failed write.
    bool exists = false;
    std::vector<std::string> views;   // names that a pack reads as camera-array views
    std::vector<std::string> others;  // view or settings names that are not files
    std::string inUse;                // an image or mirelo-pack.json, or empty
};

bool ReadFolder(const std::string& folder, FolderContents& contents, std::string& error) {
    std::error_code failure;
    const fs::file_status status = fs::status(folder, failure);
    // A missing folder is not an error: contents stays empty, with exists false.
    if (status.type() == fs::file_type::not_found) return true;
    if (failure || !fs::is_directory(status)) {
        error = "cannot unpack into " + folder + ": " + (failure ? failure.message() : "it is not a folder");
        return false;
    }
    contents.exists = true;
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        const std::string name = it->path().filename().string();
        // Only the first such name is kept, in whatever order the directory yields, since it only
        // names the folder in the refusal message.
        if (contents.inUse.empty() && (name == kPackSettingsName || HasImageExtension(name))) contents.inUse = name;
        // A pack reads the files, and the links to files, of a view's name.
        std::error_code ignored;
        // is_regular_file follows links, so a link to a file counts as a view. Any other entry
        // with a view's name goes to others, and it blocks the unpack only if this file would
        // write that name.
        if (IsCameraArrayViewName(name) || name == kPackSettingsName)
            (it->is_regular_file(ignored) ? contents.views : contents.others).push_back(name);
    }
    if (failure) {
        error = "cannot read the folder " + folder + ": " + failure.message();
        return false;
    }
    return true;
}

// Why no folder of views can carry the loaded file, or empty when one can.
std::string Uncarried(const std::string& path, const CLightField& lf, const LightFieldHeader& header) {
    // Each check returns a message rather than false, so Unpack can treat an empty string as
    // success.
    if (lf.sampleCount == 0) return path + " holds no samples: a count is zero";
    if (lf.uCount > kMaxCamerasPerSide || lf.vCount > kMaxCamerasPerSide)
        return path + " has " + std::to_string(lf.uCount) + " x " + std::to_string(lf.vCount) +
               " cameras: a folder of views holds at most " + std::to_string(kMaxCamerasPerSide) +
               " along a side, so it is not unpacked";
    static const char* const kFloatNames[6] = {"refocusDivisor", "refocusNumerator", "focusScale",
                                               "apertureScale",  "sShiftDivisor",    "tShiftDivisor"};
    const std::array<float, 6> floats = HeaderFloats(header);
    for (std::size_t i = 0; i < floats.size(); ++i)
        if (!std::isfinite(floats[i]))
            return path + ": the header's " + kFloatNames[i] + " is " + (std::isnan(floats[i]) ? "NaN" : "infinite") +
                   ", which " + kPackSettingsName + " cannot carry, so it is not unpacked";
    std::error_code failure;
    const std::uintmax_t size = fs::file_size(path, failure);
    // The bytes a pack of the folder would produce: the header plus one Rgb8 per sample. Anything
    // beyond that cannot be rebuilt from views and settings. When the size cannot be read, the
    // check is skipped.
    const std::uintmax_t used = kLightFieldHeaderSize + sizeof(Rgb8) * std::uintmax_t(lf.sampleCount);
    if (!failure && size > used)
        return path + " holds " + std::to_string(size - used) +
               " bytes past its samples, which a folder of views does not carry, so it is not unpacked";
    return {};
}

// Writes every file complete beside its target, without placing any.
bool WriteFinished(const std::string& folder, const CLightField& lf, const LightFieldHeader& header,
                   const UnpackOptions& options, std::vector<std::unique_ptr<SafeFileWriter>>& files,
                   std::string& error) {
    auto add = [&](const std::string& path, const std::string& bytes) {
        // The writer joins files before Open is called, so even one that fails to open is
        // destroyed with the rest when Unpack clears the list.
        files.push_back(std::make_unique<SafeFileWriter>());
        SafeFileWriter& file = *files.back();
        return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) && file.Finish(error);
    };
    const std::size_t pixels = std::size_t(lf.sCount) * std::size_t(lf.tCount);
    const int total = lf.uCount * lf.vCount;
    // One writer per camera, plus one for the settings file.
    files.reserve(std::size_t(total) + 1);
    std::string png;
    for (std::int32_t v = 0; v < lf.vCount; ++v) {
        for (std::int32_t u = 0; u < lf.uCount; ++u) {
            // u runs from the rightmost camera; the columns from the leftmost.
            const std::string path = folder + "/" + ViewName(v, lf.uCount - 1 - u);
            // Samples are laid out camera by camera, v then u, each camera a full sCount x tCount
            // view.
            const Rgb8* view = lf.samples.get() + (std::size_t(v) * std::size_t(lf.uCount) + std::size_t(u)) * pixels;
            if (!EncodeImage(lf.sCount, lf.tCount, view, ImageFormat::Png, png, error)) {
                error = "cannot write " + path + ": " + error;
                return false;
            }
            if (!add(path, png)) return false;
            // done counts the views written so far, from 1 to total; the settings file is not
            // reported.
            if (options.progress) options.progress(v * lf.uCount + u + 1, total);
        }
    }
    // The settings file is written last, from the same floats that Uncarried found finite.
    return add(folder + "/" + kPackSettingsName, PackSettingsText(HeaderFloats(header)));
}

bool Unpack(const std::string& path, const std::string& folder, const UnpackOptions& options, std::string& error) {
    FolderContents contents;
    if (!ReadFolder(folder, contents, error)) return false;
    // The folder is judged before the file is loaded, so an occupied folder is refused without
    // reading the light field.
    if (!contents.inUse.empty() && !options.force) {
        error = folder + " already holds " + contents.inUse + ": unpack into an empty or new folder, or give --force " +
                "to replace its views";
        return false;
    }

    LightFieldLoadReport report;
    const std::unique_ptr<CLightField> lightField = TryLoadLightField(path, report);
    // A load that reports short samples is refused, even though a light field came back.
    if (!lightField || report.problem == LightFieldProblem::ShortSamples) {
        error = report.message;
        return false;
    }
    const CLightField& lf = *lightField;
    const LightFieldHeader header = lf.Header();
    error = Uncarried(path, lf, header);
    if (!error.empty()) return false;
    // A file is never written into a folder, a FIFO or a device in its place.
    for (const std::string& name : contents.others) {
        // Only names this unpack would write matter: a non-file named out_20_00.png does not block
        // a 9 x 9 unpack.
        if (name == kPackSettingsName || IsViewWritten(name, lf.vCount, lf.uCount)) {
            error = "cannot unpack into " + folder + ": " + name + " there is not a regular file";
            return false;
        }
    }

    std::error_code failure;
    // create_directories returns false with no error set when there was nothing to make, so only a
    // set failure stops here.
    if (!contents.exists && !fs::create_directories(folder, failure) && failure) {
        error = "cannot make the folder " + folder + ": " + failure.message();
        return false;
    }
    std::vector<std::unique_ptr<SafeFileWriter>> files;
    bool written = false;
    // bad_alloc is caught here, and not only in UnpackLightField, so the temporary files are
    // removed and any folder made for this unpack is taken away before returning.
    try {
        written = WriteFinished(folder, lf, header, options, files, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to unpack " + path;
    }
    if (!written) {
        files.clear();  // removes every temporary file
        // fs::remove takes away only an empty folder, and it is called only for one this unpack
        // made. Its error is ignored.
        if (!contents.exists) fs::remove(folder, failure);
        return false;
    }
    // Nothing is renamed into place until every file is complete. The commits run in the order
    // written: the views first, then the settings.
    for (const std::unique_ptr<SafeFileWriter>& file : files)
        if (!file->Commit(error)) return false;

    // Views of an earlier unpack that this file does not have would be packed with it.
    for (const std::string& name : contents.views) {
        // The names just written, and the settings file, are kept. A view left by an earlier 9 x 9
        // unpack, such as out_08_08.png, is removed when this file has 5 x 5 cameras.
        if (name == kPackSettingsName || IsViewWritten(name, lf.vCount, lf.uCount)) continue;
        // A view that is already gone is not an error: remove returns false with no error set.
        if (!fs::remove(folder + "/" + name, failure) && failure) {
            error = "cannot remove the old view " + folder + "/" + name + ": " + failure.message();
            return false;
        }
    }
    return true;
}

}  // namespace

bool UnpackLightField(const std::string& path, const std::string& folder, const UnpackOptions& options,
                      std::string& error) {
    // Catches allocation failures outside WriteFinished, such as while loading or while building
    // messages, and turns them into a message.
    try {
        return Unpack(path, folder, options, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to unpack " + path;
        return false;
    }
}
