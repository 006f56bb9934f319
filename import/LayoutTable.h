#pragma once

#include <optional>
#include <string>
#include <vector>

// The layouts the importer reads, one row each: what the layout is called,
// what it reads, how it is recognised, what it needs and how its views are
// planned. Detection, --layout, mirelo-pack's --help and the open dialog's
// filter are all made from these rows, so a new format is a new row (and
// its planner).

struct ImportOptions;
struct ViewPlan;

// How the views are laid out on disk; every value but Detect has a row.
enum class ImportLayout {
    Detect,       // from the input itself, or the options given
    CameraArray,  // out_RR_CC[_Y_X][_].png|jpg, one view per file
    Benchmark,    // input_CamNNN.png with parameters.cfg
    Grid,         // any images, in natural name order, row by row (needs a grid)
    Mosaic,       // one image, the views tiled row by row (needs a grid)
    Lenslet,      // one image, one N x N block of pixels per microlens
    HciH5,        // the older HCI dataset's lf.h5: LF with dH, focalLength, shift
    BenchmarkH5,  // the HCI benchmark's scene.h5: LF, disp_lowres
    ToolboxMat,   // the Light Field Toolbox's LF.mat (MATLAB v7.3): RGB and a weight
    Hdf5,         // any other HDF5 or MATLAB v7.3 file: one 4-D or 5-D dataset
    Npy,          // a NumPy .npy array of 4 or 5 dimensions
};

// What a layout reads.
enum class LayoutSource {
    Folder,     // a folder of images, one view each
    Image,      // one image holding every view
    ArrayFile,  // one HDF5, MATLAB or NumPy file of samples
};

// "a folder", "one image", "an array file": for messages.
const char* SourceText(LayoutSource source);

// What a row looks at: the folder or file, and the options given.
struct LayoutInput {
    const std::string& path;                // the folder or the file
    const std::vector<std::string>& names;  // a folder's files, without the folder; empty for a file
    const ImportOptions& options;
};

struct LayoutRow {
    ImportLayout layout;
    const char* name;     // as --layout and the summary spell it
    LayoutSource source;  // what it reads
    // An array file's extensions, space-separated ("h5 hdf5"), which the
    // file must have; nullptr for the rest.
    const char* extensions;
    // Without --layout: whether the input (or the options) show this
    // layout; nullptr when the extension is enough.
    bool (*recognises)(const LayoutInput& input);
    // The options the layout cannot do without, as a message ends ("its
    // grid: --grid UxV"); nullptr for none. Given, they choose it, so
    // recognises is then whether they were given.
    const char* needs;
    // Fills plan's files, grid and views; false with a message naming the
    // file or folder at fault.
    bool (*plan)(const LayoutInput& input, ViewPlan& plan, std::string& error);
    // What its input looks like, for --help: lines of at most 64 columns.
    const char* help;
};

// Every row, in the order detection asks them: the first row of the
// input's source that recognises it is its layout.
struct LayoutRows {
    const LayoutRow* first;
    const LayoutRow* last;
    const LayoutRow* begin() const { return first; }
    const LayoutRow* end() const { return last; }
};
LayoutRows AllLayouts();

// The row of layout; nullptr for Detect.
const LayoutRow* FindLayout(ImportLayout layout);

// The layout's name as the options and messages spell it ("camera-array");
// "detected" for Detect.
const char* LayoutName(ImportLayout layout);
// The layout of a name, or nothing for an unknown name.
std::optional<ImportLayout> LayoutOfName(const std::string& name);

// Whether name ends in the extension of an array file some row reads
// (.h5, .hdf5, .he5, .mat, .npy), in any case.
bool HasArrayExtension(const std::string& name);

// Whether name has one of row's extensions; false for a row that lists none.
bool HasRowExtension(const LayoutRow& row, const std::string& name);

// The layouts for mirelo-pack --help: one entry a row, its name in a
// column of its own and its help beside it, indented by two.
std::string LayoutHelp();

// The files an open dialog offers for import, in the form
// "Images (*.png;...)|*.png;...|Arrays (*.h5;...)|*.h5;...|": the images
// the decoder reads, then every array file's extensions.
std::string ImportFileFilter();
