// mirelo-pack: turns a folder of views, or one image holding them, into a
// light field file; --unpack takes a file apart into a folder of views.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "PackArguments.h"
#include "SameFile.h"
#include "ToolArguments.h"
#include "import/ImportLightField.h"
#include "import/LayoutTable.h"
#include "import/UnpackLightField.h"
#include "lightfield/SampleMemory.h"
#include "lightfield/TemporaryFiles.h"
#include "platform/memory/HugePages.h"

namespace {

// The usage text is this first half, then the importer's list of layouts from LayoutHelp, then
// kUsageOptions, all joined in main.
const char kUsageStart[] =
    "Usage: mirelo-pack INPUT -o OUT.lf [options]\n"
    "       mirelo-pack --unpack FILE.lf -o DIR\n"
    "Packs the views of a light field into a file the viewer opens. INPUT is a\n"
    "folder of views, one image or one array file; its layout is the first of\n"
    "these that the options, the names or the files' contents show:\n";

// The layouts come from the importer's table, between the two halves.
const char kUsageOptions[] =
    "Options:\n"
    "  -o, --output OUT     the light field file to write, or with --unpack the\n"
    "                       folder\n"
    "  --layout NAME        force one of the layouts above (an array file's\n"
    "                       must match what its contents show)\n"
    "  --grid UxV           a folder's grid: U cameras across, V down\n"
    "  --mosaic UxV         the views of one image: U across, V down\n"
    "  --lenslet N          pixels per microlens, 2 to 64\n"
    "  --views K            keep the central K x K lenslet views (default 9 from\n"
    "                       N = 11, else N)\n"
    "  --dataset NAME       the HDF5 or .mat file's dataset to read\n"
    "  --axes LETTERS       an array's axes in order (a .mat's in MATLAB's):\n"
    "                       v camera row, u camera column, y image row, x\n"
    "                       image column, c channels; e.g. vuyxc. Without it\n"
    "                       they come from the sizes, camera rows first\n"
    "  --flip-x             mirror the camera columns\n"
    "  --flip-y             mirror the camera rows\n"
    "  --transpose          the views run column by column\n"
    "  --serpentine         with --grid: every other row of views (column,\n"
    "                       with --transpose) runs backwards, as a lawnmower\n"
    "  --disparity MIN:MAX  the scene's disparity, pixels per camera step\n"
    "                       (positive = near); without it, from the ground\n"
    "                       truth (gt_disp_lowres.pfm, an array file's), else\n"
    "                       parameters.cfg, else estimated from the views\n"
    "  --no-shear           keep the views as they are (the focus then covers\n"
    "                       one sign)\n"
    "  --crop X,Y,W,H       crop every view first\n"
    "  --threads N          decode on N threads (default: one per core)\n"
    "  --size SxT           resample the views (area-averaging when shrinking)\n"
    "  --unpack FILE.lf     write FILE.lf's views to DIR as out_RR_CC.png, with\n"
    "                       mirelo-pack.json: packing DIR gives FILE.lf again\n"
    "  --force              unpack into a DIR that already holds images: its old\n"
    "                       views are replaced, those FILE.lf lacks removed\n"
    "  --help, -h           print this help and exit\n"
    "  --version            print the version and exit\n"
    "  --                   end of the options: INPUT may start with '-'\n"
    "A long option's value may also follow it after '=', and -o's follow it\n"
    "directly (-oOUT.lf).\n"
    "Focal Distance 0 to 10 sweeps from the nearest surface to the farthest. For\n"
    "that the views are sheared: each is moved by its camera's offset from the\n"
    "centre times o, adding o pixels per camera step to every disparity. The\n"
    "price: with Depth of Field off, interpolation blends two cameras' views,\n"
    "and halfway between them a surface of disparity d shows twice, d pixels\n"
    "apart at half strength (measured: a thin bar of disparity 4 or 8 doubles 4\n"
    "or 8 pixels apart; at 1 it only softens, to 75 % of its peak). A scene from\n"
    "-1.5 to 1.5 is sheared to 1 to 4: its nearest surface then doubles 4 pixels\n"
    "apart, not 1.5. The estimate, used when neither --disparity nor the\n"
    "input gives the range, sweeps a plane through a reduced grey copy\n"
    "of the central row and column of views in quarter-pixel steps.\n"
    "A disparity range is refused when a disparity in it, the shear o or a\n"
    "disparity that Focal Distance 0 or 10 focuses would move the outermost\n"
    "views by more than their width (height): d pixels per camera step move a\n"
    "view d times its distance from the centre in camera steps (one at least).\n"
    "An output is never a file the run reads (a view, parameters.cfg,\n"
    "mirelo-pack.json, FILE.lf), nor with --unpack the folder holding FILE.lf.\n"
    "--unpack writes every file before renaming any into place: a failure\n"
    "leaves DIR as it was. It refuses a file no folder can carry (header floats\n"
    "that are not finite, more than 4096 cameras along a side, bytes past the\n"
    "samples), and without --force a DIR that already holds images.\n"
    "Exit status: 0 when the file (or folder) is written, 1 when an input cannot\n"
    "be read or the output cannot be written, 2 for a mistake on the command\n"
    "line, --disparity's range included.\n";

// Shows "view i of n" on one terminal line.
void ShowProgress(int done, int total) {
    // The '\r' returns to the start of the line, so each call writes over the last one, as in
    // "view 3 of 9".
    std::fprintf(stderr, "\rmirelo-pack: view %d of %d", done, total);
    // The newline comes only after the last view, so any later output starts on a line of its own.
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Runs only after a successful pack, and writes to stdout while progress and errors go to stderr.
void PrintSummary(const ImportSummary& s) {
    // Shows the layout that was found when there is one, and otherwise the layout that was asked
    // for.
    std::printf("Layout: %s\n", (s.layoutFound.empty() ? s.layout : s.layoutFound).c_str());
    std::printf("Grid: %d x %d cameras\n", int(s.columns), int(s.rows));
    std::printf("View size: %d x %d pixels\n", int(s.width), int(s.height));
    if (!s.samples.empty()) std::printf("Samples: %s\n", s.samples.c_str());
    // With a range, both ends and where they came from; without one, only the source.
    if (s.disparity)
        std::printf("Disparity: %g to %g pixels per camera step, from %s\n", s.disparity->farthest,
                    s.disparity->nearest, s.focusSource.c_str());
    else
        std::printf("Disparity: from %s\n", s.focusSource.c_str());
    std::printf("Shear: %g pixels per camera step\n", s.shear);
    std::printf("Focus range: Focal Distance 0 focuses disparity %g, 10 focuses %g\n", s.focusNear, s.focusFar);
    if (!s.note.empty()) std::printf("Note: %s\n", s.note.c_str());
}

}  // namespace

// Runs in this order: command line, then either unpack or pack, and each path returns with 0 on
// success or 1 when a file cannot be read or written.
int main(int argc, char** argv) {
    // This is installed first, before the command line is read and before any output is written.
    InstallTemporaryFileCleanup();
    PackOptions options;
    const std::string usage = kUsageStart + LayoutHelp() + kUsageOptions;
    // When ReadCommandLine returns a status, the run ends with that status; only an empty result
    // goes on, with options filled in.
    if (const std::optional<int> status =
            ReadCommandLine("mirelo-pack", usage.c_str(), ParsePackOptions, argc, argv, options))
        return *status;
    std::function<void(int, int)> progress;
    // progress stays empty unless stderr is a terminal, so a redirected log does not fill with
    // '\r' lines.
    if (isatty(STDERR_FILENO)) progress = ShowProgress;

    std::string error;
    // The unpack path returns before the huge-page memory and the import hooks below are set up.
    if (!options.unpack.empty()) {
        // Views written over the file they come from, or beside it, could lose it.
        if (IsSameFile(options.unpack, options.output) || FolderHoldsFile(options.output, options.unpack)) {
            // IsSameFile is asked again only to choose between "is" and "holds" in the message.
            std::fprintf(stderr, "mirelo-pack: %s %s the input %s; choose another output\n", options.output.c_str(),
                         IsSameFile(options.unpack, options.output) ? "is" : "holds", options.unpack.c_str());
            return 1;
        }
        // Only force and progress are passed on from the command line to the unpacking.
        UnpackOptions unpack;
        unpack.force = options.force;
        unpack.progress = progress;
        if (!UnpackLightField(options.unpack, options.output, unpack, error)) {
            std::fprintf(stderr, "mirelo-pack: %s\n", error.c_str());
            return 1;
        }
        std::printf("Unpacked %s into %s\n", options.unpack.c_str(), options.output.c_str());
        return 0;
    }

    // Writing the light field over the image it comes from would lose it.
    if (IsSameFile(options.input, options.output)) {
        std::fprintf(stderr, "mirelo-pack: %s is the input; choose another output\n", options.output.c_str());
        return 1;
    }

    // The samples fill huge pages, as mirelo-render's do.
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});
    // The progress set for a terminal above is passed to the import too.
    options.import.progress = progress;
    // Nor over any file the import reads: a view, parameters.cfg, mirelo-pack.json.
    options.import.checkInputs = [&options](const std::vector<std::string>& files, std::string& why) {
        for (const std::string& file : files) {
            if (!IsSameFile(file, options.output)) continue;
            why = options.output + " is " + (file == options.output ? "" : file + ", ") +
                  "one of the files the input holds; choose another output";
            return false;
        }
        return true;
    };
    // The file is written as the views are made.
    ImportedLightField imported;
    // On failure imported can still say whether an option caused it.
    if (!PackLightField(options.input, options.import, options.output, imported, error)) {
        std::fprintf(stderr, "mirelo-pack: %s\n", error.c_str());
        if (imported.optionAtFault) std::fputs("Try 'mirelo-pack --help'.\n", stderr);
        // Exit status 2 when an option such as --disparity was at fault, as for other command-line
        // mistakes, and 1 for every other failure.
        return imported.optionAtFault ? 2 : 1;
    }
    // The summary and the "Wrote" line go to stdout only once the file is written.
    PrintSummary(imported.summary);
    std::printf("Wrote %s\n", options.output.c_str());
    return 0;
}
