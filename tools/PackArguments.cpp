/*
 * Turns mirelo-pack's arguments into PackOptions. ArgumentReader walks argv, and each word it
 * reports as an option is matched by name and stores its value, which is read by ParseDimensions,
 * ParseInteger, ParseNumberRange or ParseRectangle; any problem throws a UsageError naming the
 * option. Each branch assigns its field, so an option given twice keeps its last value. Once argv
 * is used up, the combinations of input, --unpack, --force and -o are checked, except when --help
 * or --version asked for nothing else.
 */
#include "PackArguments.h"

#include <cmath>
#include <vector>

#include "ToolArguments.h"
#include "lightfield/NumberText.h"

namespace {

// Throws unless the whole text reads as a finite number.
double Number(const std::string& option, const std::string& text) {
    double value = 0.0;
    if (ReadNumber(text, value) != NumberRead::Ok || !std::isfinite(value))
        throw UsageError(option + " needs numbers, not '" + text + "'");
    return value;
}

}  // namespace

// Splits at the first colon: "-1.5:1.5" gives min -1.5 and max 1.5. A text with no colon is
// refused, and so is "2:1"; equal ends such as "3:3" pass.
NumberRange ParseNumberRange(const std::string& option, const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError(option + " needs MIN:MAX, not '" + text + "'");
    const NumberRange range{Number(option, text.substr(0, colon)), Number(option, text.substr(colon + 1))};
    if (range.min > range.max) throw UsageError(option + ": MIN is above MAX in '" + text + "'");
    return range;
}

// Splits at every comma and keeps empty pieces, so "0,0,640,480," has five parts and is refused. X
// and Y may be 0, width and height must be at least 1; all four are at most 1 << 20, 1048576.
Rectangle ParseRectangle(const std::string& option, const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 4) throw UsageError(option + " needs X,Y,W,H, not '" + text + "'");
    return Rectangle{std::int32_t(ParseInteger(option, parts[0], 0, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[1], 0, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[2], 1, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[3], 1, 1 << 20))};
}

// Next returns false for a word that is not an option, and that word is the input.
PackOptions ParsePackOptions(int argc, char** argv) {
    PackOptions o;
    ArgumentReader args(argc, argv, "o");
    std::string name;
    while (!args.Done()) {
        if (!args.Next(name)) {
            // A second input word is refused rather than replacing the first.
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
            // --mosaic chooses the mosaic layout only while it is still Detect, so a --layout
            // given before it wins; one given after it overwrites it anyway.
            if (name == "--mosaic" && o.import.layout == ImportLayout::Detect) o.import.layout = ImportLayout::Mosaic;
        } else if (name == "--lenslet") {
            o.import.lensletPitch = std::int32_t(ParseInteger(name, args.Value(), 2, 64));
        } else if (name == "--views") {
            o.import.lensletViews = std::int32_t(ParseInteger(name, args.Value(), 1, 64));
        } else if (name == "--flip-x" || name == "--flip-y" || name == "--transpose" || name == "--no-shear") {
            args.NoValue();
            // The reference picks the field to set: the three flips and --transpose turn theirs
            // on, while --no-shear turns shear off.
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
        } else if (name == "--force") {
            args.NoValue();
            o.force = true;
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
    // Returning before the checks lets "mirelo-pack --help" succeed with no input or output.
    if (o.help || o.version) return o;
    // --unpack's file is the only input, so a separate input word is refused.
    if (!o.unpack.empty() && !o.input.empty())
        throw UsageError("--unpack takes no other input than its file, not '" + o.input + "'");
    if (o.unpack.empty() && o.input.empty()) throw UsageError("no input given (a folder of views or an image)");
    // --force only applies to unpacking into a folder, so it is refused for packing.
    if (o.force && o.unpack.empty()) throw UsageError("--force goes with --unpack only");
    // The message names what -o means in the chosen mode: a file when packing, a folder when
    // unpacking.
    if (o.output.empty())
        throw UsageError(o.unpack.empty() ? "no output file given (-o OUT.lf)" : "no output folder given (-o DIR)");
    return o;
}
