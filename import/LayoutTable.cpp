/*
 * Holds the importer's layouts as one fixed array of rows and answers every layout question by
 * scanning it: lookup by enum or by name, extension matching, the --help text and the open
 * dialog's filter. The small tests and planner wrappers adapt a row's LayoutInput to the folder,
 * image and array-file planners, each passing only the fields that planner takes. AllLayouts hands
 * out the rows in array order, the order detection asks them. Nothing is cached, so a row added to
 * kRows shows up in every query at once.
 */
#include "import/LayoutTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "import/FolderLayouts.h"
#include "import/Hdf5Files.h"
#include "import/ImageDecoding.h"
#include "import/ImportLightField.h"
#include "import/NpyFiles.h"
#include "import/SingleImageLayouts.h"

namespace {

// The rows' tests and planners, each on what its planner takes.
bool GridGiven(const LayoutInput& in) { return in.options.columns > 0; }
// A zero or negative lensletPitch counts as not given, so the lenslet row then never recognises an
// image.
bool PitchGiven(const LayoutInput& in) { return in.options.lensletPitch > 0; }
// These tests get only the names, not the path, so they decide from the file names alone without
// opening the folder.
bool CameraArrayNames(const LayoutInput& in) { return LooksLikeCameraArrayFolder(in.names); }
bool BenchmarkNames(const LayoutInput& in) { return LooksLikeBenchmarkFolder(in.names); }

// Grid is the only planner given transpose; the mosaic planner takes the same columns and rows
// without it.
bool PlanGrid(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanGridFolder(in.path, in.names, in.options.columns, in.options.rows, in.options.transpose, plan, error);
}
bool PlanCameraArray(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanCameraArrayFolder(in.path, in.names, plan, error);
}
bool PlanBenchmark(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanBenchmarkFolder(in.path, in.names, plan, error);
}
bool PlanLensletImage(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanLenslet(in.path, in.options.lensletPitch, in.options.lensletViews, plan, error);
}
bool PlanMosaicImage(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanMosaic(in.path, in.options.columns, in.options.rows, plan, error);
}
bool PlanHdf5(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanHdf5File(in.path, in.options, plan, error);
}
bool PlanNpy(const LayoutInput& in, ViewPlan& plan, std::string& error) {
    return PlanNpyFile(in.path, in.options, plan, error);
}

// Shared by the four HDF5 rows, so any of them matches these extensions; ImportFileFilter removes
// the repeats, and each pattern appears once.
constexpr const char* kHdf5Extensions = "h5 hdf5 he5 mat";

// The rows, in the order detection asks them. A grid given chooses the
// grid layout before the names are looked at, and a pitch given chooses
// the lenslet layout before a grid does. The four HDF5 rows share one
// planner, which tells them apart by the file's datasets and attributes.
constexpr LayoutRow kRows[] = {
    // layout, name, source, extensions, recognises, needs, plan, help
    {ImportLayout::Grid, "grid", LayoutSource::Folder, nullptr, GridGiven, "its grid: --grid UxV", PlanGrid,
     "any images, natural name order, row by row (--grid UxV)"},
    {ImportLayout::CameraArray, "camera-array", LayoutSource::Folder, nullptr, CameraArrayNames, nullptr,
     PlanCameraArray, "out_RR_CC[_Y_X][_].png|jpg, orientation fitted from Y, X"},
    {ImportLayout::Benchmark, "benchmark", LayoutSource::Folder, nullptr, BenchmarkNames, nullptr, PlanBenchmark,
     "input_CamNNN.png with parameters.cfg (grid, disparities)"},
    {ImportLayout::Lenslet, "lenslet", LayoutSource::Image, nullptr, PitchGiven, "its pitch: --lenslet N",
     PlanLensletImage, "one image, N x N pixels per microlens (--lenslet N)"},
    {ImportLayout::Mosaic, "mosaic", LayoutSource::Image, nullptr, GridGiven, "its grid: --mosaic UxV", PlanMosaicImage,
     "one image of U x V views, row by row (--mosaic UxV)"},
    {ImportLayout::HciH5, "hci-h5", LayoutSource::ArrayFile, kHdf5Extensions, nullptr, nullptr, PlanHdf5,
     "the older HCI dataset's lf.h5 (LF, dH, focalLength, shift;\n"
     "GT_DEPTH gives the disparities)"},
    {ImportLayout::BenchmarkH5, "benchmark-h5", LayoutSource::ArrayFile, kHdf5Extensions, nullptr, nullptr, PlanHdf5,
     "the HCI benchmark's scene.h5 (LF; disp_lowres gives them)"},
    {ImportLayout::ToolboxMat, "toolbox-mat", LayoutSource::ArrayFile, kHdf5Extensions, nullptr, nullptr, PlanHdf5,
     "the Light Field Toolbox's LF.mat, MATLAB v7.3 (RGB and a\n"
     "weight that darkens the empty views)"},
    {ImportLayout::Hdf5, "hdf5", LayoutSource::ArrayFile, kHdf5Extensions, nullptr, nullptr, PlanHdf5,
     "any other .h5 or v7.3 .mat: the first 4-D or 5-D dataset"},
    {ImportLayout::Npy, "npy", LayoutSource::ArrayFile, "npy", nullptr, nullptr, PlanNpy,
     "a NumPy .npy array (camera row, column, y, x, channels)"},
};

// Calls each(extension) for every word of a row's space-separated list.
template <typename Each>
void ForEachExtension(const char* list, Each each) {
    // Folder and image rows list no extensions, so they get no calls and match no file name.
    if (list == nullptr) return;
    for (const char* word = list; *word != '\0';) {
        // The length runs to the next space or the terminator. For "h5 hdf5" this gives "h5",
        // skips one space, then "hdf5". Doubled spaces yield empty words, which are skipped.
        const std::size_t length = std::strcspn(word, " ");
        if (length > 0) each(std::string(word, length));
        word += length;
        if (*word == ' ') ++word;
    }
}

// Takes the text after the last dot and lowercases it, so "scene.H5" gives "h5"; "file" and
// "file." both give an empty string. The cast keeps tolower away from negative char values.
std::string LowerExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// "Label (*.a;*.b)|*.a;*.b|" for the patterns given.
std::string FilterEntry(const char* label, const std::vector<std::string>& patterns) {
    // For "Arrays" and {"*.h5", "*.npy"} this gives "Arrays (*.h5;*.npy)|*.h5;*.npy|". An empty
    // list gives "Arrays ()||".
    std::string list;
    for (const std::string& pattern : patterns) list += (list.empty() ? "" : ";") + pattern;
    return std::string(label) + " (" + list + ")|" + list + "|";
}

}  // namespace

const char* SourceText(LayoutSource source) {
    switch (source) {
    case LayoutSource::Folder: return "a folder";
    case LayoutSource::Image: return "one image";
    case LayoutSource::ArrayFile: return "an array file";
    }
    // Reached only for a value outside the three enumerators, which the switch does not cover.
    return "";
}

// A view over the static array, not a copy; its pointers stay valid for the whole run.
LayoutRows AllLayouts() { return LayoutRows{std::begin(kRows), std::end(kRows)}; }

// Each layout has at most one row, so the first match is the only one. Detect has none, so the
// scan ends with nullptr.
const LayoutRow* FindLayout(ImportLayout layout) {
    for (const LayoutRow& row : kRows)
        if (row.layout == layout) return &row;
    return nullptr;
}

const char* LayoutName(ImportLayout layout) {
    const LayoutRow* row = FindLayout(layout);
    // Any layout without a row, Detect included, is reported as "detected".
    return row != nullptr ? row->name : "detected";
}

// The match is exact and case-sensitive: "Grid" and "detected" both give nothing.
std::optional<ImportLayout> LayoutOfName(const std::string& name) {
    for (const LayoutRow& row : kRows)
        if (name == row.name) return row.layout;
    return std::nullopt;
}

// One matching word is enough, since found only ever turns true. An empty extension never matches,
// even against an empty listed word.
bool HasRowExtension(const LayoutRow& row, const std::string& name) {
    const std::string ext = LowerExtension(name);
    bool found = false;
    ForEachExtension(row.extensions,
                     [&](const std::string& listed) { found = found || (!ext.empty() && ext == listed); });
    return found;
}

// Only array-file rows are asked, so an image such as "a.png" is never taken for an array file
// here.
bool HasArrayExtension(const std::string& name) {
    return std::any_of(std::begin(kRows), std::end(kRows), [&](const LayoutRow& row) {
        return row.source == LayoutSource::ArrayFile && HasRowExtension(row, name);
    });
}

std::string LayoutHelp() {
    // Each entry starts with two spaces, the name padded to 12 and two more spaces, 16 columns in
    // all. A longer name would push its help right rather than be cut.
    constexpr std::size_t kNameColumn = 12;
    std::string help;
    for (const LayoutRow& row : kRows) {
        std::string name = row.name;
        name.resize(std::max(kNameColumn, name.size()), ' ');
        help += "  " + name + "  ";
        // Every line of the row's help after the first goes under the first.
        for (const char* c = row.help; *c != '\0'; ++c) {
            help += *c;
            // The 16 spaces put a continuation line under the first line's help: "hci-h5" padded
            // to 12, plus 2 + 2.
            if (*c == '\n') help += std::string(kNameColumn + 4, ' ');
        }
        help += '\n';
    }
    return help;
}

std::string ImportFileFilter() {
    std::vector<std::string> images, arrays;
    // Image extensions get only "*" put in front, while array extensions get "*." below. The image
    // list is taken as given, without removing repeats.
    for (const std::string& extension : ImageExtensions()) images.push_back("*" + extension);
    for (const LayoutRow& row : kRows)
        ForEachExtension(row.extensions, [&](const std::string& extension) {
            const std::string pattern = "*." + extension;
            // The first occurrence keeps its place, giving "*.h5;*.hdf5;*.he5;*.mat;*.npy".
            if (std::find(arrays.begin(), arrays.end(), pattern) == arrays.end()) arrays.push_back(pattern);
        });
    return FilterEntry("Images", images) + FilterEntry("Arrays", arrays);
}
