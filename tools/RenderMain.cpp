// mirelo-render: renders a still of a light field exactly as the viewer
// would show it after a number of passes, or the image its passes converge
// to, and writes it as PNG or binary PPM.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "AnimationArguments.h"
#include "AnimationExport.h"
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
    "       mirelo-render FILE.lf --animate KIND -o OUT.mp4|OUT.webm|OUT.gif|\n"
    "                     PATTERN.png [options]\n"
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
    "Animation (converged frames unless --passes is given):\n"
    "  --animate KIND           focus (near, far, near), aperture (Depth of Field\n"
    "                           1 to 10 and back), orbit, or a keyframe file\n"
    "                           (lines of 'TIME SETTING=VALUE...', such as\n"
    "                           '1.5 focus=2 dof-size=3 translate-x=40')\n"
    "  --frames N               frames, 1 to 100000 (default 48; for a keyframe\n"
    "                           file, through its last key)\n"
    "  --fps N                  frames per second, 1 to 240 (default 24)\n"
    "  --orbit-radius R         the orbit's radius in Translate units (20)\n"
    "  -o PATTERN.png           one PNG per frame, numbered by a %d (%03d, ...)\n"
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
    AnimationArguments animation;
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
        if (!args.Next(name)) {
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
        } else if (ReadAnimationOption(name, args, o.animation)) {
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
    CheckAnimationArguments(o.animation, o.output, o.size.width, o.size.height);
    if (o.animation.request) return o;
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

    // An animation's frames are planned first: a bad keyframe file costs no load.
    std::vector<AnimatedValues> plan;
    if (options.animation.request)
        if (const std::optional<int> status = PlanFrames(*options.animation.request, options.positions, plan))
            return *status;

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

    if (options.animation.request) {
        const FrameRendering rendering{options.size.width, options.size.height, !options.passesGiven,
                                       options.passes,     options.seed,        options.threads};
        return ExportAnimation(lightField, options.input, options.positions, plan, rendering,
                               options.animation.request->fps, options.output, isatty(STDERR_FILENO) != 0);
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
