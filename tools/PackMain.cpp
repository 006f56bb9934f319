// mirelo-pack: turns a folder of views, or one image holding them, into a
// light field file; --unpack takes a file apart into a folder of views.

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "PackArguments.h"
#include "SameFile.h"
#include "ToolArguments.h"
#include "import/ImportLightField.h"
#include "import/UnpackLightField.h"
#include "lightfield/LightFieldWriter.h"

namespace {

const char kUsage[] =
    "Usage: mirelo-pack INPUT -o OUT.lf [options]\n"
    "       mirelo-pack --unpack FILE.lf -o DIR\n"
    "Packs the views of a light field into a file the viewer opens. INPUT is a\n"
    "folder of views or one image; the layout is found from the names:\n"
    "  camera-array  out_RR_CC[_Y_X][_].png|jpg, orientation fitted from Y and X\n"
    "  benchmark     input_CamNNN.png with parameters.cfg (grid and disparity range)\n"
    "  grid          any images, natural name order, row by row (--grid UxV)\n"
    "  mosaic        one image of U x V views, row by row (--mosaic UxV)\n"
    "  lenslet       one image, N x N pixels per microlens (--lenslet N)\n"
    "Options:\n"
    "  -o, --output OUT     the light field file to write, or with --unpack the folder\n"
    "  --layout NAME        force a layout (camera-array, benchmark, grid, mosaic, lenslet)\n"
    "  --grid UxV           a folder's grid: U cameras across, V down\n"
    "  --mosaic UxV         the views of one image: U across, V down\n"
    "  --lenslet N          pixels per microlens, 2 to 64\n"
    "  --views K            keep the central K x K lenslet views (default 9 from N = 11, else N)\n"
    "  --flip-x, --flip-y   mirror the camera columns, rows\n"
    "  --transpose          the views run column by column\n"
    "  --disparity MIN:MAX  the scene's disparity, pixels per camera step (positive = near)\n"
    "  --no-shear           keep the views as they are (the focus then covers one sign)\n"
    "  --crop X,Y,W,H       crop every view first\n"
    "  --size SxT           resample the views (area-averaging when shrinking)\n"
    "  --unpack FILE.lf     write FILE.lf's views to DIR as out_RR_CC.png, with\n"
    "                       mirelo-pack.json: packing DIR gives FILE.lf again\n"
    "  --help, -h           print this help and exit\n"
    "  --version            print the version and exit\n"
    "Focal Distance 0 to 10 sweeps from the nearest surface to the farthest. For\n"
    "that the views are sheared: each is moved by its camera's offset from the\n"
    "centre times o, adding o pixels per camera step to every disparity. The price:\n"
    "with Depth of Field off, surfaces of large disparity ghost where interpolation\n"
    "blends two cameras' views.\n";

struct Options {
    std::string input;
    std::string output;
    std::string unpack;
    ImportOptions import;
    bool help = false;
    bool version = false;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    ArgumentReader args(argc, argv);
    std::string name;
    while (!args.Done()) {
        if (!args.Next(name)) {
            if (!o.input.empty()) throw UsageError("more than one input: '" + o.input + "' and '" + name + "'");
            o.input = name;
        } else if (name == "-o" || name == "--output") {
            o.output = args.Value();
        } else if (name == "--layout") {
            const std::string value = args.Value();
            const auto layout = LayoutOfName(value);
            if (!layout) throw UsageError("unknown layout '" + value + "'");
            o.import.layout = *layout;
        } else if (name == "--grid" || name == "--mosaic") {
            const Dimensions d = ParseDimensions(name, args.Value(), 1, 4096);
            o.import.columns = d.width;
            o.import.rows = d.height;
            if (name == "--mosaic" && o.import.layout == ImportLayout::Detect) o.import.layout = ImportLayout::Mosaic;
        } else if (name == "--lenslet") {
            o.import.lensletPitch = std::int32_t(ParseInteger(name, args.Value(), 2, 64));
        } else if (name == "--views") {
            o.import.lensletViews = std::int32_t(ParseInteger(name, args.Value(), 1, 64));
        } else if (name == "--flip-x" || name == "--flip-y" || name == "--transpose" || name == "--no-shear") {
            args.NoValue();
            bool& flag = name == "--flip-x"      ? o.import.flipX
                         : name == "--flip-y"    ? o.import.flipY
                         : name == "--transpose" ? o.import.transpose
                                                 : o.import.shear;
            flag = name != "--no-shear";
        } else if (name == "--disparity") {
            const NumberRange range = ParseNumberRange(name, args.Value());
            o.import.disparity = DisparityRange{range.min, range.max};
        } else if (name == "--size") {
            const Dimensions d = ParseDimensions(name, args.Value(), 2, 16384);
            o.import.width = d.width;
            o.import.height = d.height;
        } else if (name == "--crop") {
            const Rectangle r = ParseRectangle(name, args.Value());
            o.import.cropX = r.x;
            o.import.cropY = r.y;
            o.import.cropWidth = r.width;
            o.import.cropHeight = r.height;
        } else if (name == "--unpack") {
            o.unpack = args.Value();
        } else if (name == "--help" || name == "-h") {
            args.NoValue();
            o.help = true;
        } else if (name == "--version") {
            args.NoValue();
            o.version = true;
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    if (o.help || o.version) return o;
    if (!o.unpack.empty() && !o.input.empty())
        throw UsageError("--unpack takes no other input than its file, not '" + o.input + "'");
    if (o.unpack.empty() && o.input.empty()) throw UsageError("no input given (a folder of views or an image)");
    if (o.output.empty())
        throw UsageError(o.unpack.empty() ? "no output file given (-o OUT.lf)" : "no output folder given (-o DIR)");
    return o;
}

// Shows "view i of n" on one terminal line.
void ShowProgress(int done, int total) {
    std::fprintf(stderr, "\rmirelo-pack: view %d of %d", done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

void PrintSummary(const ImportSummary& s) {
    std::printf("Layout: %s\n", s.layout.c_str());
    std::printf("Grid: %d x %d cameras\n", int(s.columns), int(s.rows));
    std::printf("View size: %d x %d pixels\n", int(s.width), int(s.height));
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

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<int> status = ReadCommandLine("mirelo-pack", kUsage, ParseOptions, argc, argv, options))
        return *status;
    std::function<void(int, int)> progress;
    if (isatty(STDERR_FILENO)) progress = ShowProgress;

    std::string error;
    if (!options.unpack.empty()) {
        if (!UnpackLightField(options.unpack, options.output, error, progress)) {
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

    options.import.progress = progress;
    ImportedLightField imported;
    if (!ImportLightField(options.input, options.import, imported, error)) {
        std::fprintf(stderr, "mirelo-pack: %s\n", error.c_str());
        return 1;
    }
    PrintSummary(imported.summary);
    if (!WriteLightField(options.output, imported.header, imported.samples.data(), imported.samples.size(), error)) {
        std::fprintf(stderr, "mirelo-pack: %s\n", error.c_str());
        return 1;
    }
    std::printf("Wrote %s\n", options.output.c_str());
    return 0;
}
