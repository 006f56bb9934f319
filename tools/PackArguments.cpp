#include "PackArguments.h"

#include "ToolArguments.h"

PackOptions ParsePackOptions(int argc, char** argv) {
    PackOptions o;
    ArgumentReader args(argc, argv, "o");
    std::string name;
    while (!args.Done()) {
        if (!args.Next(name)) {
            if (!o.input.empty()) throw UsageError("more than one input: '" + o.input + "' and '" + name + "'");
            o.input = name;
        } else if (name == "-o" || name == "--output") {
            o.output = args.Value();
        } else if (name == "--unpack") {
            o.unpack = args.Value();
        } else if (name == "--threads") {
            o.import.threads = unsigned(ParseInteger(name, args.Value(), 1, 256));
        } else if (name == "--force") {
            args.NoValue();
            o.force = true;
        } else if (name == "--help" || name == "-h") {
            args.NoValue();
            o.help = true;
        } else if (name == "--version") {
            args.NoValue();
            o.version = true;
        } else if (!ReadImportOption(
                       name, [&args] { return args.Value(); }, [&args] { args.NoValue(); }, o.import)) {
            throw UsageError("unknown option " + name);
        }
    }
    if (o.help || o.version) return o;
    if (!o.unpack.empty() && !o.input.empty())
        throw UsageError("--unpack takes no other input than its file, not '" + o.input + "'");
    if (o.unpack.empty() && o.input.empty()) throw UsageError("no input given (a folder of views or an image)");
    if (o.force && o.unpack.empty()) throw UsageError("--force goes with --unpack only");
    if (o.import.serpentine && (o.import.columns <= 0 || o.import.layout == ImportLayout::Mosaic))
        throw UsageError("--serpentine goes with --grid only: a folder's files in the order they were taken");
    if (o.output.empty())
        throw UsageError(o.unpack.empty() ? "no output file given (-o OUT.lf)" : "no output folder given (-o DIR)");
    return o;
}
