// mirelo-render: renders a still of a light field exactly as the viewer
// would show it after a number of passes, or the image its passes converge
// to, and writes it as PNG or binary PPM.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "DisparityExport.h"
#include "PngFile.h"
#include "PpmFile.h"
#include "SameFile.h"
#include "StillRender.h"
#include "ToolArguments.h"
#include "lightfield/LightField.h"
#include "lightfield/SampleMemory.h"
#include "lightfield/TemporaryFiles.h"
#include "platform/memory/HugePages.h"

namespace {

const char kUsage[] =
    "Usage: mirelo-render FILE.lf -o OUT.png|OUT.ppm [options]\n"
    "Renders a still of a light field as the viewer shows it after N passes, or\n"
    "with --converged the image its passes converge to; the output format follows\n"
    "the extension (.png or .ppm). Slider positions are as in the viewer.\n"
    "Options:\n"
    "  -o, --output OUT         the image to write, OUT.png or OUT.ppm\n"
    "  --size WxH               view size in pixels, each 1 to 16384 (320x320)\n"
    "  --passes N               render passes, 1 to 1000000 (default 64)\n"
    "  --converged              the image the passes converge to, in one go\n"
    "                           (not with --passes or --seed)\n"
    "  --seed N                 aperture seed, 0 to 4294967295 (default: the\n"
    "                           time in seconds)\n"
    "  --threads N              threads that share the work, 1 to 256 (default:\n"
    "                           one per core); any number gives the same image\n"
    "  --dof-size P             Depth of Field, 1 to 10 (default 1)\n"
    "  --focus P                Focal Distance, 0 to 10 (default 5)\n"
    "  --translate-x P          Translate X, 0 to 100 (default 50)\n"
    "  --translate-y P          Translate Y, 0 to 100 (default 50)\n"
    "  --interpolation on|off   Enable Interpolation (default on)\n"
    "  --depth-of-field on|off  Enable Depth of Field (default on)\n"
    "Depth exports of the view that Translate X and Y pick, instead of a still:\n"
    "  --disparity-map          its disparity, pixels per camera step, to OUT.pfm\n"
    "                           (float32) or OUT.png (16-bit grey, scale and\n"
    "                           offset in its text)\n"
    "  --confidence             the map's confidence, 0 to 1, the same ways\n"
    "  --colormap               with either: an 8-bit colour OUT.png to look at\n"
    "  --point-cloud            its pixels as coloured points, OUT.ply\n"
    "  --help, -h               print this help and exit\n"
    "  --version                print the version and exit\n"
    "  --                       end of the options: FILE.lf may start with '-'\n"
    "A long option's value may also follow it after '=', and -o's follow it\n"
    "directly (-oOUT.png).\n"
    "Exit status: 0 when the image is written, 1 when the light field cannot be\n"
    "read or the image cannot be written, 2 for a mistake on the command line.\n";

enum class ImageFormat { Png, Ppm };

struct Options {
    std::string input;
    std::string output;
    ImageFormat format = ImageFormat::Png;
    Dimensions size{320, 320};
    std::int32_t passes = 64;
    bool passesGiven = false;
    bool converged = false;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int threads = 0;  // 0: one per core
    ControlPositions positions;
    std::vector<std::string> renderOnly;  // options that only a still uses, as given
    DepthExportOptions depth;
    bool help = false;
    bool version = false;
};

bool EndsWith(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
}

std::int32_t Position(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max) {
    return std::int32_t(ParseInteger(option, text, min, max));
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    ArgumentReader args(argc, argv, "o");
    std::string name;
    while (!args.Done()) {
        const bool option = args.Next(name);
        if (option &&
            (name == "--size" || name == "--passes" || name == "--converged" || name == "--seed" ||
             name == "--dof-size" || name == "--focus" || name == "--interpolation" || name == "--depth-of-field"))
            o.renderOnly.push_back(name);
        if (!option) {
            if (!o.input.empty())
                throw UsageError("more than one light field file: '" + o.input + "' and '" + name + "'");
            o.input = name;
        } else if (name == "-o" || name == "--output") {
            o.output = args.Value();
        } else if (name == "--size") {
            o.size = ParseDimensions(name, args.Value(), 1, 16384);
        } else if (name == "--passes") {
            o.passes = std::int32_t(ParseInteger(name, args.Value(), 1, 1000000));
            o.passesGiven = true;
        } else if (name == "--converged") {
            args.NoValue();
            o.converged = true;
        } else if (name == "--seed") {
            o.seed = std::uint32_t(ParseInteger(name, args.Value(), 0, 4294967295LL));
            o.seedGiven = true;
        } else if (name == "--threads") {
            o.threads = int(ParseInteger(name, args.Value(), 1, 256));
        } else if (name == "--dof-size") {
            o.positions.depthOfField = Position(name, args.Value(), 1, 10);
        } else if (name == "--focus") {
            o.positions.focalDistance = Position(name, args.Value(), 0, 10);
        } else if (name == "--translate-x") {
            o.positions.translateX = Position(name, args.Value(), 0, 100);
        } else if (name == "--translate-y") {
            o.positions.translateY = Position(name, args.Value(), 0, 100);
        } else if (name == "--interpolation") {
            o.positions.interpolation = ParseOnOff(name, args.Value());
        } else if (name == "--depth-of-field") {
            o.positions.depthOfFieldOn = ParseOnOff(name, args.Value());
        } else if (name == "--disparity-map" || name == "--confidence" || name == "--point-cloud") {
            args.NoValue();
            const DepthExport what = name == "--disparity-map" ? DepthExport::DisparityMap
                                     : name == "--confidence"  ? DepthExport::Confidence
                                                               : DepthExport::PointCloud;
            if (o.depth.what != DepthExport::None && o.depth.what != what)
                throw UsageError("one depth export at a time: " + name + " after another");
            o.depth.what = what;
        } else if (name == "--colormap") {
            args.NoValue();
            o.depth.colormap = true;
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
    if (o.converged && o.passesGiven) throw UsageError("--converged renders no passes: leave out --passes");
    if (o.converged && o.seedGiven) throw UsageError("--converged draws no aperture points: leave out --seed");
    if (o.input.empty()) throw UsageError("no light field file given");
    if (o.output.empty()) throw UsageError("no output file given (-o OUT.png or -o OUT.ppm)");
    if (const std::string problem = DepthExportProblem(o.depth, o.output); !problem.empty()) throw UsageError(problem);
    if (o.depth.what != DepthExport::None) {
        if (!o.renderOnly.empty()) throw UsageError(o.renderOnly.front() + " shapes a still, not a depth export");
        return o;
    }
    if (EndsWith(o.output, ".png"))
        o.format = ImageFormat::Png;
    else if (EndsWith(o.output, ".ppm"))
        o.format = ImageFormat::Ppm;
    else
        throw UsageError("the output file must end in .png or .ppm, not '" + o.output + "'");
    return o;
}

// Shows "pass i of n" on one terminal line.
void ShowProgress(std::int32_t pass, std::int32_t passes) {
    std::fprintf(stderr, "\rmirelo-render: pass %d of %d", int(pass), int(passes));
    if (pass == passes) std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    InstallTemporaryFileCleanup();
    Options options;
    if (const std::optional<int> status = ReadCommandLine("mirelo-render", kUsage, ParseOptions, argc, argv, options))
        return *status;
    if (!options.seedGiven) options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    // Large light fields load into huge pages, which fault in 512 times
    // less often than ordinary ones.
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});

    // Writing the image over the light field would lose it.
    if (IsSameFile(options.input, options.output)) {
        std::fprintf(stderr, "mirelo-render: %s is the light field being rendered; choose another output\n",
                     options.output.c_str());
        return 1;
    }

    // The viewer shows an unreadable file as an empty grey view; a still of
    // that would only hide the mistake, so say why there are no samples.
    LightFieldLoadReport report;
    std::unique_ptr<const CLightField> loaded;
    try {
        loaded = TryLoadLightField(options.input, report);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mirelo-render: not enough memory to load %s\n", options.input.c_str());
        return 1;
    }
    if (!loaded) {
        std::fprintf(stderr, "mirelo-render: %s\n", report.message.c_str());
        return 1;
    }
    if (report.problem == LightFieldProblem::ShortSamples)
        std::fprintf(stderr, "mirelo-render: warning: %s\n", report.message.c_str());
    const CLightField& lightField = *loaded;
    if (lightField.sampleCount == 0) {
        std::fprintf(stderr, "mirelo-render: %s holds no light field samples: a count is zero\n",
                     options.input.c_str());
        return 1;
    }

    // A depth export instead of a still.
    if (options.depth.what != DepthExport::None) {
        options.depth.translateX = TranslateFromPosition(options.positions.translateX);
        options.depth.translateY = TranslateFromPosition(options.positions.translateY);
        options.depth.threads = unsigned(options.threads);
        std::string error;
        if (WriteDepthExport(lightField, options.input, options.depth, options.output, error)) return 0;
        std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
        return 1;
    }

    // Render, with progress when someone is watching.
    std::function<void(std::int32_t)> progress;
    if (isatty(STDERR_FILENO)) progress = [&](std::int32_t pass) { ShowProgress(pass, options.passes); };
    const RgbImage image = options.converged
                               ? RenderConvergedStill(lightField, options.positions, options.size.width,
                                                      options.size.height, options.threads)
                               : RenderStill(lightField, options.positions, options.size.width, options.size.height,
                                             options.passes, options.seed, progress, options.threads);
    if (image.pixels.empty()) {
        std::fprintf(stderr, "mirelo-render: not enough memory to render a %dx%d view of %s\n", int(options.size.width),
                     int(options.size.height), options.input.c_str());
        return 1;
    }

    std::string error;
    const bool written = options.format == ImageFormat::Png ? WritePng(options.output, image, error)
                                                            : WritePpm(options.output, image, error);
    if (!written) {
        std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
