// mirelo-render: renders a still of a light field exactly as the viewer
// would show it after a number of passes, or the image its passes converge
// to, and writes it as PNG or binary PPM.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllInFocusExport.h"
#include "AnimationArguments.h"
#include "AnimationExport.h"
#include "DisparityExport.h"
#include "EpipolarImage.h"
#include "FocalStack.h"
#include "FocusDisparity.h"
#include "SameFile.h"
#include "StillRender.h"
#include "ToolArguments.h"
#include "import/ImageEncoding.h"
#include "lightfield/LightField.h"
#include "lightfield/SampleMemory.h"
#include "lightfield/TemporaryFiles.h"
#include "platform/memory/HugePages.h"

namespace {

// The ranges and defaults listed here are the ones ParseOptions and Options enforce (size 1 to
// 16384, passes 1 to 1000000, threads 1 to 256, and so on), so a change on either side must be
// made on both.
const char kUsage[] =
    "Usage: mirelo-render FILE.lf -o OUT.png|OUT.ppm [options]\n"
    "       mirelo-render FILE.lf --focal-stack N -o DIR|PATTERN.png [options]\n"
    "       mirelo-render FILE.lf --epi row=R|column=C -o OUT.png|OUT.ppm\n"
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
    "  --dof-size A             Depth of Field, 1 to 10 (default 1)\n"
    "  --focus P                Focal Distance, 0 to 10 (default 5)\n"
    "  --focus-disparity D      the Focal Distance that brings disparity D (pixels\n"
    "                           of the file's views per camera step) into focus\n"
    "                           (not with --focus)\n"
    "  --translate-x P          Translate X, 0 to 100 (default 50)\n"
    "  --translate-y P          Translate Y, 0 to 100 (default 50)\n"
    "  --interpolation on|off   Enable Interpolation (default on)\n"
    "  --depth-of-field on|off  Enable Depth of Field (default on)\n"
    "Exports, of converged frames unless --passes is given:\n"
    "  --focal-stack N          N frames, 1 to 1000, from the nearest focus to the\n"
    "                           farthest: -o names a folder (stack_00.png ...) or\n"
    "                           a pattern with one integer conversion, such as\n"
    "                           stack_%02d.png; beside them stack.txt lists each\n"
    "                           frame's focus and in-focus disparity\n"
    "  --focus-range A:B        the stack's focus from A to B instead, 0 to 10\n"
    "  --epi row=R|column=C     the epipolar-plane image through the views' image\n"
    "                           row R (or column C) across the centre row (or\n"
    "                           column) of cameras, one image row per camera,\n"
    "                           scaled up by a whole factor\n"
    "  --animate KIND           an animation: focus (near, far, near), aperture\n"
    "                           (Depth of Field 1 to 10 and back), orbit, or a\n"
    "                           keyframe file (lines 'TIME SETTING=VALUE...',\n"
    "                           such as '1.5 focus=2 dof-size=3 translate-x=40');\n"
    "                           -o OUT.mp4, .webm, .gif or a pattern frame_%03d.png\n"
    "  --frames N               its frames, 1 to 100000 (default 48; for a keyframe\n"
    "                           file, through its last key)\n"
    "  --fps N                  its frames per second, 1 to 240 (default 24)\n"
    "  --orbit-radius R         the orbit's radius, Translate units (default 20)\n"
    "  --all-in-focus           the still with each pixel converged at its own\n"
    "                           disparity, from the disparity map: sharp at every\n"
    "                           depth (not with --focus, --passes or --seed)\n"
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
    "directly (-oOUT.png). Slider positions may lie between the viewer's steps\n"
    "(--focus 2.5), with a decimal point in every locale.\n"
    "Exit status: 0 when the image is written, 1 when the light field cannot be\n"
    "read or the image cannot be written, 2 for a mistake on the command line.\n";

// Everything the command line asks for, filled by ParseOptions. The ...Given flags record whether
// an option was typed at all, because a default cannot be told apart from the same value given,
// and several conflict checks and exports depend on that.
struct Options {
    std::string input;
    std::string output;
    ImageFormat format = ImageFormat::Png;
    Dimensions size{320, 320};
    // The still's pass count. Exports use it only when passesGiven is set and otherwise render
    // with 0 passes.
    std::int32_t passes = 64;
    bool passesGiven = false;
    bool converged = false;
    // Stays 0 here unless --seed is given. Main replaces it with the current time in seconds after
    // parsing, so a given seed always wins.
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int threads = 0;  // 0: one per core
    // Slider positions as the viewer uses them. focalDistance may later be overwritten from
    // focusDisparity once the file is loaded.
    ControlPositions positions;
    bool focusGiven = false;
    std::optional<double> focusDisparity;  // becomes positions.focalDistance once the file is read
    FocalStackRequest stack;               // with frames, -o names the frames
    // Filled only for a focal stack, from -o and the frame count, just before ParseOptions
    // returns.
    FrameNaming frames;
    std::optional<EpiRequest> epi;
    AnimationArguments animation;
    // Checked only for a depth export, which refuses the first entry by name.
    std::vector<std::string> renderOnly;  // options that only a still uses, as given
    DepthExportOptions depth;
    bool allInFocus = false;
    bool help = false;
    bool version = false;
};

// Slider values are reals, so positions between the viewer's steps, such as 2.5, are accepted
// between min and max.
double Position(const std::string& option, const std::string& text, double min, double max) {
    return ParseReal(option, text, min, max);
}

// The exports' options go with their own and with no other export.
void CheckExportOptions(const Options& o) {
    // Each check names the options that clash. The order matters only for which message appears
    // when several rules are broken at once.
    if (o.stack.rangeGiven && o.stack.frames == 0) throw UsageError("--focus-range needs --focal-stack N");
    if (o.stack.frames > 0 && o.epi) throw UsageError("--focal-stack and --epi are two exports: give one of them");
    if (o.stack.frames > 0 && (o.focusGiven || o.focusDisparity))
        throw UsageError("--focal-stack sets the focus of each frame: leave out --focus and --focus-disparity");
    if (o.animation.request && (o.stack.frames > 0 || o.epi))
        throw UsageError("--animate, --focal-stack and --epi are three exports: give one of them");
    if (o.animation.request && o.animation.request->kind == AnimationKind::Focus && (o.focusGiven || o.focusDisparity))
        throw UsageError("--animate focus sets the focus of each frame: leave out --focus and --focus-disparity");
    // Without --passes these exports render converged frames, which draw no aperture points, so a
    // seed would have no effect and is refused.
    if (o.animation.request && o.seedGiven && !o.passesGiven)
        throw UsageError("--animate renders converged frames unless --passes is given: --seed needs --passes");
    if (o.stack.frames > 0 && o.seedGiven && !o.passesGiven)
        throw UsageError("--focal-stack renders converged frames unless --passes is given: --seed needs --passes");
}

// The all-in-focus still sets each pixel's focus itself and converges it.
void CheckAllInFocusOptions(const Options& o) {
    // Returns at once when --all-in-focus is absent, so none of these rules limit other requests.
    if (!o.allInFocus) return;
    if (o.animation.request || o.stack.frames > 0 || o.epi || o.depth.what != DepthExport::None)
        throw UsageError("--all-in-focus goes alone: not with --animate, --focal-stack, --epi or a depth export");
    if (o.focusGiven || o.focusDisparity)
        throw UsageError(
            "--all-in-focus focuses each pixel at its own disparity: leave out --focus and --focus-disparity");
    if (o.passesGiven || o.seedGiven)
        throw UsageError("--all-in-focus renders converged frames: leave out --passes and --seed");
    // Depth of Field is on by default, as the usage text says, so this fires only when
    // --depth-of-field off was given.
    if (!o.positions.depthOfFieldOn)
        throw UsageError("--all-in-focus averages over the aperture: leave out --depth-of-field off");
}

// Reads every argument in one pass, then checks combinations in a fixed order. It checks conflicts
// between options first, then that input and output are present, then what kind of output -o must
// name, which depends on whether a depth export, animation, focal stack or still was asked for.
// Every mistake is thrown as UsageError.
Options ParseOptions(int argc, char** argv) {
    Options o;
    ArgumentReader args(argc, argv, "o");
    std::string name;
    while (!args.Done()) {
        const bool option = args.Next(name);
        // Still-shaping options are noted before parsing so a depth export can refuse them.
        // --translate-x, --translate-y and --threads are left out because the depth export uses
        // them.
        if (option && (name == "--size" || name == "--passes" || name == "--converged" || name == "--seed" ||
                       name == "--dof-size" || name == "--focus" || name == "--focus-disparity" ||
                       name == "--interpolation" || name == "--depth-of-field"))
            o.renderOnly.push_back(name);
        if (!option) {
            // A bare argument is the light field. A second one is an error rather than silently
            // replacing the first.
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
            // The upper bound 4294967295 is the largest uint32, so the cast cannot wrap.
            o.seed = std::uint32_t(ParseInteger(name, args.Value(), 0, 4294967295LL));
            o.seedGiven = true;
        } else if (name == "--threads") {
            o.threads = int(ParseInteger(name, args.Value(), 1, 256));
        } else if (name == "--dof-size") {
            o.positions.depthOfField = Position(name, args.Value(), 1, 10);
        } else if (name == "--focus") {
            // Marking the focus as given lets later checks refuse it together with
            // --focus-disparity, --focal-stack, --animate focus or --all-in-focus.
            o.positions.focalDistance = Position(name, args.Value(), 0, 10);
            o.focusGiven = true;
        } else if (name == "--focus-disparity") {
            // Only stored here. Turning a disparity into a Focal Distance needs the loaded file,
            // so main does it after loading.
            o.focusDisparity = ParseFiniteReal(name, args.Value());
        } else if (name == "--translate-x") {
            o.positions.translateX = Position(name, args.Value(), 0, 100);
        } else if (name == "--translate-y") {
            o.positions.translateY = Position(name, args.Value(), 0, 100);
        } else if (name == "--interpolation") {
            o.positions.interpolation = ParseOnOff(name, args.Value());
        } else if (name == "--depth-of-field") {
            o.positions.depthOfFieldOn = ParseOnOff(name, args.Value());
        } else if (ReadFocalStackOption(name, args, o.stack)) {
        } else if (name == "--epi") {
            o.epi = ParseEpiRequest(name, args.Value());
        } else if (ReadAnimationOption(name, args, o.animation)) {
        } else if (name == "--disparity-map" || name == "--confidence" || name == "--point-cloud") {
            args.NoValue();
            const DepthExport what = name == "--disparity-map" ? DepthExport::DisparityMap
                                     : name == "--confidence"  ? DepthExport::Confidence
                                                               : DepthExport::PointCloud;
            // Repeating the same depth flag is accepted, while --confidence followed by
            // --point-cloud is refused.
            if (o.depth.what != DepthExport::None && o.depth.what != what)
                throw UsageError("one depth export at a time: " + name + " after another");
            o.depth.what = what;
        } else if (name == "--all-in-focus") {
            args.NoValue();
            o.allInFocus = true;
        } else if (name == "--colormap") {
            args.NoValue();
            // Only sets a flag. DepthExportProblem checks it later together with the depth export.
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
    // Help and version skip every check below, so mirelo-render --help works with no file or
    // output given.
    if (o.help || o.version) return o;
    if (o.converged && o.passesGiven) throw UsageError("--converged renders no passes: leave out --passes");
    if (o.converged && o.seedGiven) throw UsageError("--converged draws no aperture points: leave out --seed");
    if (o.focusGiven && o.focusDisparity)
        throw UsageError("--focus and --focus-disparity both set the focus: give one of them");
    // Option conflicts are checked before a missing input or output, so a clash is reported even
    // on an incomplete command line.
    CheckExportOptions(o);
    CheckAllInFocusOptions(o);
    if (o.input.empty()) throw UsageError("no light field file given");
    if (o.output.empty()) throw UsageError("no output file given (-o OUT.png or -o OUT.ppm)");
    // An empty text means the depth request and the output name fit together. Otherwise the text
    // is the message shown.
    if (const std::string problem = DepthExportProblem(o.depth, o.output); !problem.empty()) throw UsageError(problem);
    if (o.depth.what != DepthExport::None) {
        // Names the first still-only option in the order it was typed.
        if (!o.renderOnly.empty()) throw UsageError(o.renderOnly.front() + " shapes a still, not a depth export");
        if (o.animation.request || o.stack.frames > 0 || o.epi)
            throw UsageError("a depth export goes alone: not with --animate, --focal-stack or --epi");
        return o;
    }
    // Runs for every request that reaches this point, with or without --animate, and uses the
    // output and the view size.
    CheckAnimationArguments(o.animation, o.output, o.size.width, o.size.height);
    // Animations and focal stacks return before the extension check, because their -o names a
    // video, a folder or a frame pattern rather than one .png or .ppm.
    if (o.animation.request) return o;
    if (o.stack.frames > 0) {
        // The frame count tells the naming how many files to name. "stack" gives the folder form
        // its stack_00.png names.
        o.frames = ReadFrameNaming(o.output, std::size_t(o.stack.frames), "stack");
        return o;
    }
    // The still, the epipolar image and the all-in-focus still all reach this point and are
    // written in the format the extension picks.
    const std::optional<ImageFormat> format = ImageFormatOf(o.output);
    if (!format) throw UsageError("the output file must end in .png or .ppm, not '" + o.output + "'");
    o.format = *format;
    return o;
}

// Shows "pass i of n" on one terminal line.
void ShowProgress(std::int32_t pass, std::int32_t passes) {
    // The carriage return rewrites the same line on each pass. The newline after the last pass
    // leaves the finished line in place for later messages.
    std::fprintf(stderr, "\rmirelo-render: pass %d of %d", int(pass), int(passes));
    if (pass == passes) std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    InstallTemporaryFileCleanup();
    Options options;
    // When the command line settles the exit status by itself, main returns it without loading
    // anything.
    if (const std::optional<int> status = ReadCommandLine("mirelo-render", kUsage, ParseOptions, argc, argv, options))
        return *status;
    // Taken only after parsing so an explicit seed is kept. The time is truncated to 32 bits.
    if (!options.seedGiven) options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    // Large light fields load into huge pages, which fault in 512 times
    // less often than ordinary ones.
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});

    // Writing the image over the light field would lose it.
    if (IsSameFile(options.input, options.output)) {
        // Status 1, as for any output that cannot be written.
        std::fprintf(stderr, "mirelo-render: %s is the light field being rendered; choose another output\n",
                     options.output.c_str());
        return 1;
    }

    // The viewer shows an unreadable file as an empty grey view; a still of
    // that would only hide the mistake, so say why there are no samples.
    LightFieldLoadReport report;
    // The pointer stays null when the file cannot be read, and rendering only reads through it.
    std::unique_ptr<const CLightField> loaded;
    try {
        loaded = TryLoadLightField(options.input, report);
    } catch (const std::bad_alloc&) {
        // Only running out of memory while loading is caught here. It is reported as a read
        // failure with status 1.
        std::fprintf(stderr, "mirelo-render: not enough memory to load %s\n", options.input.c_str());
        return 1;
    }
    // A null result comes with the reason in report.message.
    if (!loaded) {
        std::fprintf(stderr, "mirelo-render: %s\n", report.message.c_str());
        return 1;
    }
    // Short samples get only a warning, and rendering goes on with what the file holds.
    if (report.problem == LightFieldProblem::ShortSamples)
        std::fprintf(stderr, "mirelo-render: warning: %s\n", report.message.c_str());
    const CLightField& lightField = *loaded;
    // A file with a zero count loads without error but has nothing to draw, so it is refused like
    // an unreadable one.
    if (lightField.sampleCount == 0) {
        std::fprintf(stderr, "mirelo-render: %s holds no light field samples: a count is zero\n",
                     options.input.c_str());
        return 1;
    }

    if (options.focusDisparity) {
        std::string why;
        const std::optional<double> position = FocusPositionOfDisparity(lightField, *options.focusDisparity, why);
        if (!position) {
            std::fprintf(stderr, "mirelo-render: %s: %s\n", options.input.c_str(), why.c_str());
            // Status 2, a command-line mistake: the disparity asked for does not fit this file,
            // although the file itself was read.
            return 2;
        }
        // From here on the disparity is only a Focal Distance, and every later request uses it as
        // if --focus had been given.
        options.positions.focalDistance = *position;
    }

    // A depth export instead of a still.
    if (options.depth.what != DepthExport::None) {
        // Depth exports take the view from the Translate sliders converted to a translation, plus
        // the thread count, where 0 still means one per core.
        options.depth.translateX = TranslateAtPosition(options.positions.translateX);
        options.depth.translateY = TranslateAtPosition(options.positions.translateY);
        options.depth.threads = unsigned(options.threads);
        std::string error;
        if (WriteDepthExport(lightField, options.input, options.depth, options.output, error)) return 0;
        std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
        return 1;
    }

    // The exports.
    if (options.allInFocus) {
        // WriteAllInFocus returns the exit status itself, as do the other export writers below.
        const AllInFocusRequest request{options.positions, options.size.width, options.size.height, options.threads};
        return WriteAllInFocus(lightField, options.input, request, options.output, options.format);
    }
    if (options.animation.request) {
        // The focus sweep starts where the focal stack does, at the near end.
        FocalStackRequest ends;
        // A two-frame stack holds just the two ends, nearest focus first, so the sweep's end
        // points match a focal stack's.
        ends.frames = 2;
        const std::vector<double> nearToFar = FocalStackPositions(lightField, ends);
        options.animation.request->nearFocus = nearToFar[0];
        options.animation.request->farFocus = nearToFar[1];
        std::vector<AnimatedValues> plan;
        // A status from planning ends the program with that status. Otherwise plan holds the
        // values for each frame.
        if (const std::optional<int> status = PlanFrames(*options.animation.request, options.positions, plan))
            return *status;
        // Passes are 0 when --passes is absent, the case the usage text describes as converged
        // frames.
        const FrameRendering rendering{
            options.size.width, options.size.height, options.passesGiven ? options.passes : 0,
            options.seed,       options.threads,     "mirelo-render"};
        return ExportAnimation(lightField, options.input, options.positions, plan, rendering,
                               options.animation.request->fps, options.output);
    }
    if (options.epi) return WriteEpipolarImage(lightField, *options.epi, options.output, options.format);
    if (options.stack.frames > 0) {
        const FrameRendering rendering{
            options.size.width, options.size.height, options.passesGiven ? options.passes : 0,
            options.seed,       options.threads,     "mirelo-render"};
        // The stack sets the focus of each frame, which is why --focus was refused alongside it.
        return WriteFocalStack(lightField, options.input, options.frames, options.stack, options.positions, rendering);
    }

    // Render, with progress when someone is watching.
    std::function<void(std::int32_t)> progress;
    // Progress is drawn only when stderr is a terminal, and otherwise progress stays empty. The
    // lambda reads options.passes by reference, which stays valid for the whole render.
    if (isatty(STDERR_FILENO)) progress = [&](std::int32_t pass) { ShowProgress(pass, options.passes); };
    // The converged still takes no passes, seed or progress. Only the pass-by-pass render uses
    // them.
    const RgbImage image = options.converged
                               ? RenderConvergedStill(lightField, options.positions, options.size.width,
                                                      options.size.height, options.threads)
                               : RenderStill(lightField, options.positions, options.size.width, options.size.height,
                                             options.passes, options.seed, progress, options.threads);
    // An empty image is taken to mean memory ran out, and it is reported with the view size that
    // was asked for.
    if (image.pixels.empty()) {
        std::fprintf(stderr, "mirelo-render: not enough memory to render a %dx%d view of %s\n", int(options.size.width),
                     int(options.size.height), options.input.c_str());
        return 1;
    }

    std::string error;
    // The format was fixed from the output's extension in ParseOptions.
    if (!WriteImageFile(options.output, image, options.format, error)) {
        std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
