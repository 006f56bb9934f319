// mirelo-sample: writes the synthetic sample light field (three textured
// planes at three depths before a textured background).

#include <cstdint>
#include <cstdio>
#include <string>

#include "SampleFile.h"
#include "ToolArguments.h"
#include "lightfield/TemporaryFiles.h"

namespace {

// The defaults and ranges stated here must match SampleGrid's defaults and the bounds that
// ParseOptions passes to ParseDimensions.
const char kUsage[] =
    "Usage: mirelo-sample OUT.lf [--cameras UxV] [--size SxT]\n"
    "Writes a synthetic light field: three textured planes at three depths in\n"
    "front of a textured background, seen from a regular grid of cameras.\n"
    "Options:\n"
    "  --cameras UxV  camera columns x rows, each 2 to 256 (default 17x17)\n"
    "  --size SxT     image width x height in pixels, each 2 to 8192 (256x256)\n"
    "  --help, -h     print this help and exit\n"
    "  --version      print the version and exit\n"
    "  --             end of the options: OUT.lf may start with '-'\n"
    "A long option's value may also follow it after '='.\n"
    "Exit status: 0 when the file is written, 1 when it cannot be written, 2 for\n"
    "a mistake on the command line.\n";

struct Options {
    std::string output;
    SampleGrid grid;
    bool help = false;
    bool version = false;
};

// Reads the output path and the grid sizes, then refuses any grid whose samples the viewer could
// not address.
Options ParseOptions(int argc, char** argv) {
    Options options;
    ArgumentReader args(argc, argv);
    std::string name;
    while (!args.Done()) {
        // A bare argument is the output path. A second one is refused rather than replacing the
        // first.
        if (!args.Next(name)) {
            if (!options.output.empty())
                throw UsageError("more than one output file: '" + options.output + "' and '" + name + "'");
            options.output = name;
        } else if (name == "--cameras") {
            const Dimensions d = ParseDimensions(name, args.Value(), 2, 256);
            // The width is the column count uCount and the height the row count vCount.
            options.grid.uCount = d.width;
            options.grid.vCount = d.height;
        } else if (name == "--size") {
            const Dimensions d = ParseDimensions(name, args.Value(), 2, 8192);
            // The image width goes to sCount and the height to tCount.
            options.grid.sCount = d.width;
            options.grid.tCount = d.height;
        } else if (name == "--help" || name == "-h") {
            args.NoValue();
            options.help = true;
        } else if (name == "--version") {
            args.NoValue();
            options.version = true;
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    // Help and version return before the output is required.
    if (options.help || options.version) return options;
    if (options.output.empty()) throw UsageError("no output file given");

    // The viewer loads a file only when every sample's byte offset fits an int32.
    if (CheckLightFieldCounts(SampleHeader(options.grid)) == LightFieldCountsCheck::TooLarge) {
        const SampleGrid& g = options.grid;
        // Computed in 64 bits at three bytes per sample. The largest grid, 256 x 256 cameras of
        // 8192 x 8192 pixels, gives 3 x 2^42 bytes, while the default 17 x 17 cameras of 256 x 256
        // pixels gives 56819712.
        const std::int64_t bytes = 3 * std::int64_t(g.sCount) * g.tCount * g.uCount * g.vCount;
        throw UsageError("a light field of " + std::to_string(bytes) + " sample bytes is too large to load (at most " +
                         std::to_string(kMaxLightFieldSampleBytes) + ")");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    InstallTemporaryFileCleanup();
    Options options;
    // When ReadCommandLine yields a status, the program exits with it and writes nothing.
    if (const std::optional<int> status = ReadCommandLine("mirelo-sample", kUsage, ParseOptions, argc, argv, options))
        return *status;

    std::string error;
    // A failed write leaves the reason in error and gives status 1, as the usage text states.
    if (!WriteSampleLightField(options.output, options.grid, error)) {
        std::fprintf(stderr, "mirelo-sample: %s\n", error.c_str());
        return 1;
    }
    const SampleGrid& g = options.grid;
    // The summary goes to stdout, apart from the error messages, which go to stderr.
    std::printf("Wrote %s: %d x %d cameras of %d x %d pixels\n", options.output.c_str(), int(g.uCount), int(g.vCount),
                int(g.sCount), int(g.tCount));
    return 0;
}
