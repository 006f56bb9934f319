#include "import/LayoutPlanning.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "import/ArrayViews.h"
#include "import/FolderLayouts.h"
#include "import/Hdf5Files.h"
#include "import/ImageDecoding.h"
#include "import/LayoutGuess.h"
#include "import/NpyFiles.h"
#include "import/PackSettingsFile.h"
#include "import/SingleImageLayouts.h"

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

    ImportLayout layout = options.layout;
    if (layout == ImportLayout::Detect) {
        if (options.columns > 0)
            layout = ImportLayout::Grid;
        else if (LooksLikeCameraArrayFolder(names))
            layout = ImportLayout::CameraArray;
        else if (LooksLikeBenchmarkFolder(names))
            layout = ImportLayout::Benchmark;
        else {
            plan.layoutUnknown = true;
            error = folder +
                    " has neither camera-array views (out_RR_CC.png) nor benchmark views "
                    "(input_CamNNN.png with parameters.cfg): give its grid with --grid UxV";
            return false;
        }
    }
    plan.layout = layout;
    bool planned = false;
    switch (layout) {
    case ImportLayout::CameraArray: planned = PlanCameraArrayFolder(folder, names, plan, error); break;
    case ImportLayout::Benchmark: planned = PlanBenchmarkFolder(folder, names, plan, error); break;
    case ImportLayout::Grid:
        if (options.columns <= 0) {
            error = "the grid layout of " + folder + " needs its grid: --grid UxV";
            return false;
        }
        planned = PlanGridFolder(folder, names, options.columns, options.rows, options.transpose, plan, error);
        break;
    default:
        error = folder + " is a folder: the " + std::string(LayoutName(layout)) + " layout is one image";
        return false;
    }
    if (!planned) return false;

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

bool IsArrayLayout(ImportLayout layout) {
    return layout == ImportLayout::HciH5 || layout == ImportLayout::BenchmarkH5 || layout == ImportLayout::ToolboxMat ||
           layout == ImportLayout::Hdf5 || layout == ImportLayout::Npy;
}

// An HDF5, MATLAB or NumPy file: its layout is found from its contents; a
// layout given must be the one found.
bool PlanArrayFile(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    if (options.layout != ImportLayout::Detect && !IsArrayLayout(options.layout)) {
        error = path + " is an array file: the " + std::string(LayoutName(options.layout)) + " layout is " +
                (options.layout == ImportLayout::Mosaic || options.layout == ImportLayout::Lenslet ? "one image"
                                                                                                   : "a folder");
        return false;
    }
    std::string ext = path.substr(path.rfind('.') + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool npy = ext == "npy";
    if (!(npy ? PlanNpyFile(path, options, plan, error) : PlanHdf5File(path, options, plan, error))) return false;
    if (options.layout != ImportLayout::Detect && options.layout != plan.layout) {
        error = path + " is laid out as " + LayoutName(plan.layout) + ", not " + LayoutName(options.layout);
        return false;
    }
    return true;
}

// The numbers of an image's layout that no option gives, found from its
// pixels: the layout's, or for Detect the layout too. False with a message
// asking for the option when the pixels do not tell.
bool FindImageNumbers(const std::string& path, ImportLayout& layout, ImportOptions& numbers, ViewPlan& plan,
                      std::string& error) {
    DetectedLayout found;
    if (!DetectImageLayout(path, found, error)) return false;
    const bool lenslet = found.kind == DetectedLayout::Kind::Lenslet;
    const bool mosaic = found.kind == DetectedLayout::Kind::Mosaic;
    if (layout == ImportLayout::Detect && !lenslet && !mosaic) {
        plan.layoutUnknown = true;
        error = path +
                " is one image whose pixels do not tell how its views are laid out: give it with --mosaic UxV or "
                "--lenslet N";
        return false;
    }
    if (layout == ImportLayout::Lenslet && !lenslet) {
        error = "the lenslet layout of " + path + " needs its pitch, which its pixels do not tell: --lenslet N";
        return false;
    }
    if (layout == ImportLayout::Mosaic && !mosaic) {
        error = "the mosaic layout of " + path + " needs its grid, which its pixels do not tell: --mosaic UxV";
        return false;
    }
    layout = lenslet ? ImportLayout::Lenslet : ImportLayout::Mosaic;
    numbers.lensletPitch = found.pitch;
    numbers.columns = found.columns;
    numbers.rows = found.rows;
    plan.layoutFound = FoundLayoutText(found);
    return true;
}

bool PlanImage(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    if (HasArrayExtension(path)) return PlanArrayFile(path, options, plan, error);
    ImportLayout layout = options.layout;
    if (layout == ImportLayout::Detect) {
        if (options.lensletPitch > 0)
            layout = ImportLayout::Lenslet;
        else if (options.columns > 0)
            layout = ImportLayout::Mosaic;
    }
    // The numbers given override the pixels; without them the pixels tell.
    ImportOptions numbers = options;
    const bool given = layout == ImportLayout::Lenslet  ? options.lensletPitch > 0
                       : layout == ImportLayout::Mosaic ? options.columns > 0
                                                        : false;
    if (!given &&
        (layout == ImportLayout::Detect || layout == ImportLayout::Lenslet || layout == ImportLayout::Mosaic) &&
        !FindImageNumbers(path, layout, numbers, plan, error))
        return false;
    plan.layout = layout;
    if (layout == ImportLayout::Mosaic) return PlanMosaic(path, numbers.columns, numbers.rows, plan, error);
    if (layout == ImportLayout::Lenslet)
        return PlanLenslet(path, numbers.lensletPitch, numbers.lensletViews, plan, error);
    error = path + " is one image: the " + std::string(LayoutName(layout)) + " layout is a folder";
    return false;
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
        fs::is_directory(status) ? PlanFolder(path, options, plan, error) : PlanImage(path, options, plan, error);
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
