#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/DisparityRange.h"
#include "import/LayoutTable.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"
#include "lightfield/SampleMemory.h"

// Turns a folder of views, or one image holding them all, into a light
// field in memory: its header and its samples in file order.

struct ImportOptions {
    ImportLayout layout = ImportLayout::Detect;
    std::int32_t columns = 0;                 // cameras across, from --grid or --mosaic; 0 when not given
    std::int32_t rows = 0;                    // cameras down
    std::int32_t lensletPitch = 0;            // pixels per microlens, 0 when not given
    std::int32_t lensletViews = 0;            // K x K central views to keep, 0 for the default
    bool flipX = false;                       // mirror the camera columns
    bool flipY = false;                       // mirror the camera rows
    bool transpose = false;                   // the files go column by column
    bool serpentine = false;                  // every other row (column) of files runs backwards
    std::string dataset;                      // an HDF5 file's dataset to read, or empty
    std::string axes;                         // an array's axes as letters (vuyxc), or empty
    std::optional<DisparityRange> disparity;  // overrides what the input says
    bool shear = true;                        // shift the views so that every focus position has a plane
    std::int32_t cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;  // width 0: no crop
    // Not empty: the names of the only files of the folder to read, as if it
    // held no others (the views of one light field chosen together).
    std::vector<std::string> onlyFiles;
    std::int32_t width = 0, height = 0;                 // resample the views to this size; 0: keep
    unsigned threads = 0;                               // decoding threads; 0: one per core
    std::function<void(int done, int total)> progress;  // hears each finished view
    std::function<bool()> cancelled;                    // asked before each view: true stops
    // Hears every file the import reads (views, parameters.cfg,
    // mirelo-pack.json) once the layout is planned, before any view is
    // decoded; false stops the import with the error it gives.
    std::function<bool(const std::vector<std::string>& files, std::string& error)> checkInputs;
};

// What the import found and chose, for the user to read.
struct ImportSummary {
    std::string layout;                       // the layout's name
    std::string layoutFound;                  // how an image's layout was found from its pixels, or empty
    std::int32_t columns = 0, rows = 0;       // cameras
    std::int32_t width = 0, height = 0;       // pixels of one view, as written
    std::string focusSource;                  // where the focus range came from
    std::string samples;                      // how an array's samples were read, or empty
    std::optional<DisparityRange> disparity;  // the range, when one was used
    double shear = 0.0;                       // pixels per camera step added to every disparity
    double focusNear = 0.0;                   // disparity Focal Distance 0 focuses, in written pixels
    double focusFar = 0.0;                    // disparity Focal Distance 10 focuses
    std::string note;                         // a warning, or empty
};

struct ImportedLightField {
    LightFieldHeader header;
    SampleArray samples;          // s fastest, v slowest, from the current sample memory
    std::size_t sampleCount = 0;  // of samples
    ImportSummary summary;
    bool optionAtFault = false;  // on failure: an option's value was wrong (--disparity), not the input
    bool layoutUnknown = false;  // on failure: the layout cannot be told from the input; options can give it
};

// Imports path, a folder or an image. On failure returns false with a
// message in error that names the file at fault; an import that cancelled
// stopped returns false too, with its samples released. A light field larger than
// kMaxLightFieldSampleBytes is refused before anything is decoded.
bool ImportLightField(const std::string& path, const ImportOptions& options, ImportedLightField& result,
                      std::string& error);

// Imports path as ImportLightField does and writes the light field file at
// output as the views are made, each as soon as it is final and the header
// last, so that the writing keeps pace with the decoding rather than
// following it. The output goes through ScatteredLightFieldWriter: it holds
// the new file only once this succeeds. A regular output file takes each
// view at its place, so the light field is never held whole in memory:
// result then has the header and the summary, and no samples. A FIFO or a
// device takes the file only in order, so for them the samples are held and
// written whole at the end, and kept in result.
bool PackLightField(const std::string& path, const ImportOptions& options, const std::string& output,
                    ImportedLightField& result, std::string& error);

// Imports files, several files of one folder, as that folder holding just
// them: the views of one light field chosen together. Files of different
// folders are refused, with a message.
bool ImportLightFieldFiles(const std::vector<std::string>& files, const ImportOptions& options,
                           ImportedLightField& result, std::string& error);

// Whether the viewer should import path rather than load it as a light
// field file: a folder, or a file with an image's or an array's extension
// (.h5, .hdf5, .he5, .mat, .npy).
bool IsImportablePath(const std::string& path);
