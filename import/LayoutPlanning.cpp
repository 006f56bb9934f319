#include "import/LayoutPlanning.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "import/ImageDecoding.h"
#include "import/LayoutGuess.h"
#include "import/LayoutTable.h"
#include "import/PackSettingsFile.h"

namespace {

namespace fs = std::filesystem;

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    std::error_code failure;
    // The files, and every name of an image besides: a view that is a FIFO,
    // a device or a folder is named for what it is once it is read, rather
    // than taken to be missing.
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        std::error_code ignored;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ignored) || HasImageExtension(name)) names.push_back(name);
    }
    if (failure) {
        error = "cannot read the folder " + folder + ": " + failure.message();
        return false;
    }
    return true;
}

// The row of the layout options.layout forces, or else the first of
// source's rows that recognises input; nullptr, with plan.layoutUnknown,
// when none does and the caller must say what the options could give.
// A forced layout of another source, or without the options it needs, is
// refused with a message. An array file is planned by the row its
// extension picks whatever is forced: its contents tell its layout, which
// must then be the one forced.
const LayoutRow* ChooseLayout(const LayoutInput& input, LayoutSource source, ViewPlan& plan, std::string& error) {
    if (const LayoutRow* forced = FindLayout(input.options.layout)) {
        if (forced->source != source) {
            error = input.path + " is " + SourceText(source) + ": the " + forced->name + " layout is " +
                    SourceText(forced->source);
            return nullptr;
        }
        if (forced->needs != nullptr && !forced->recognises(input)) {
            error = "the " + std::string(forced->name) + " layout of " + input.path + " needs " + forced->needs;
            return nullptr;
        }
        if (forced->extensions == nullptr) return forced;
    }
    for (const LayoutRow& row : AllLayouts()) {
        if (row.source != source) continue;
        if (row.extensions != nullptr && !HasRowExtension(row, input.path)) continue;
        if (row.recognises == nullptr || row.recognises(input)) return &row;
    }
    plan.layoutUnknown = true;
    return nullptr;
}

// Plans input with row. A layout forced on an array file must be the one
// its contents show, which its planner tells.
bool PlanWithRow(const LayoutRow& row, const LayoutInput& input, ViewPlan& plan, std::string& error) {
    plan.layout = row.layout;
    if (!row.plan(input, plan, error)) return false;
    const ImportLayout forced = input.options.layout;
    if (forced != ImportLayout::Detect && forced != plan.layout) {
        error = input.path + " is laid out as " + LayoutName(plan.layout) + ", not " + LayoutName(forced);
        return false;
    }
    return true;
}

bool PlanFolder(const std::string& folder, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    std::vector<std::string> names;
    if (!ListFolder(folder, names, error)) return false;
    if (!options.onlyFiles.empty()) {
        // The files chosen, as if the folder held no others.
        for (const std::string& name : options.onlyFiles) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                error = "cannot read " + folder + "/" + name + ": no such file";
                return false;
            }
        }
        names = options.onlyFiles;
    }
    bool anyImage = false;
    for (const std::string& name : names) anyImage = anyImage || HasImageExtension(name);
    if (!anyImage) {
        error = folder + " holds no images";
        return false;
    }

    const LayoutInput input{folder, names, options};
    const LayoutRow* row = ChooseLayout(input, LayoutSource::Folder, plan, error);
    if (row == nullptr) {
        if (plan.layoutUnknown)
            error = folder +
                    " has neither camera-array views (out_RR_CC.png) nor benchmark views "
                    "(input_CamNNN.png with parameters.cfg): give its grid with --grid UxV";
        return false;
    }
    if (!PlanWithRow(*row, input, plan, error)) return false;

    // Every view must have the first one's size; read from the headers alone.
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        std::int32_t width = 0, height = 0;
        if (!ReadImageSize(plan.files[i], width, height, error)) return false;
        if (i == 0) {
            plan.width = width;
            plan.height = height;
        } else if (width != plan.width || height != plan.height) {
            error = plan.files[i] + " is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, but " +
                    plan.files[0] + " is " + std::to_string(plan.width) + " x " + std::to_string(plan.height);
            return false;
        }
    }

    // A folder that mirelo-pack --unpack wrote says how it was packed.
    for (const std::string& name : names) {
        if (name != kPackSettingsName) continue;
        std::array<float, 6> floats;
        if (!ReadPackSettings(folder + "/" + name, floats, error)) return false;
        plan.headerFloats = floats;
        plan.settingsFiles.push_back(folder + "/" + name);
    }
    return true;
}

// The numbers of an image's layout that no option gives, found from its
// pixels and put into numbers: the pitch of a lenslet image or the grid of a
// mosaic, which then picks its row as the options would. False with a
// message asking for the option when the pixels do not tell.
bool FindImageNumbers(const std::string& path, ImportOptions& numbers, ViewPlan& plan, std::string& error) {
    DetectedLayout found;
    if (!DetectImageLayout(path, found, error)) return false;
    const bool lenslet = found.kind == DetectedLayout::Kind::Lenslet;
    const bool mosaic = found.kind == DetectedLayout::Kind::Mosaic;
    const ImportLayout forced = numbers.layout;
    if (forced == ImportLayout::Detect && !lenslet && !mosaic) {
        plan.layoutUnknown = true;
        error = path +
                " is one image whose pixels do not tell how its views are laid out: give it with --mosaic UxV or "
                "--lenslet N";
        return false;
    }
    if (forced == ImportLayout::Lenslet && !lenslet) {
        error = "the lenslet layout of " + path + " needs its pitch, which its pixels do not tell: --lenslet N";
        return false;
    }
    if (forced == ImportLayout::Mosaic && !mosaic) {
        error = "the mosaic layout of " + path + " needs its grid, which its pixels do not tell: --mosaic UxV";
        return false;
    }
    if (lenslet) {
        numbers.lensletPitch = found.pitch;
    } else {
        numbers.columns = found.columns;
        numbers.rows = found.rows;
    }
    plan.layoutFound = FoundLayoutText(found);
    return true;
}

// Whether an image's layout still needs numbers that only its pixels can
// give: none of its options are given, and no other layout is forced.
bool NeedsImageNumbers(const ImportOptions& options) {
    switch (options.layout) {
    case ImportLayout::Detect: return options.lensletPitch <= 0 && options.columns <= 0;
    case ImportLayout::Lenslet: return options.lensletPitch <= 0;
    case ImportLayout::Mosaic: return options.columns <= 0;
    default: return false;
    }
}

// One image, or one array file, which its extension tells.
bool PlanFile(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    const std::vector<std::string> noNames;
    const LayoutSource source = HasArrayExtension(path) ? LayoutSource::ArrayFile : LayoutSource::Image;
    // The numbers given override the pixels; without them the pixels tell.
    ImportOptions numbers = options;
    if (source == LayoutSource::Image && NeedsImageNumbers(options) && !FindImageNumbers(path, numbers, plan, error))
        return false;
    const LayoutInput input{path, noNames, numbers};
    const LayoutRow* row = ChooseLayout(input, source, plan, error);
    if (row == nullptr) {
        if (!plan.layoutUnknown) return false;
        // Only an image that reads has a layout to ask for.
        std::int32_t width = 0, height = 0;
        if (!ReadImageSize(path, width, height, error)) {
            plan.layoutUnknown = false;
            return false;
        }
        error = path + " is one image: say how its views are laid out, with --mosaic UxV or --lenslet N";
        return false;
    }
    return PlanWithRow(*row, input, plan, error);
}

}  // namespace

bool PlanLayout(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure || !fs::exists(status)) {
        error = "cannot read " + path + ": " + (failure ? failure.message() : std::string("no such file or folder"));
        return false;
    }
    const bool planned =
        fs::is_directory(status) ? PlanFolder(path, options, plan, error) : PlanFile(path, options, plan, error);
    if (!planned) return false;
    // A serpentine capture ran every other row of files backwards (every
    // other column with transpose, which the grid folder laid out as rows).
    if (options.serpentine)
        for (std::int32_t row = 1; row < plan.rows; row += 2) {
            auto first = plan.views.begin() + std::ptrdiff_t(row) * plan.columns;
            std::reverse(first, first + plan.columns);
        }
    // The grid folder already laid transposed files out for this to undo.
    const bool transpose = options.transpose;
    OrientViewPlan(plan, options.flipX, options.flipY, transpose);
    return true;
}
