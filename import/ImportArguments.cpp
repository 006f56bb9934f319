/*
 * Reads the importer's command-line options into ImportOptions. ReadImportOption dispatches on the
 * option's name and pulls a value through the callback only for the options that take one. It
 * turns the text with Number, ParseInteger or ParseDimensions, each of which throws a UsageError
 * naming the option. kValueOptions must list exactly the value-taking names that ReadImportOption
 * handles, so that ImportOptionTakesValue agrees with it.
 */
#include "import/ImportArguments.h"

#include <cmath>
#include <vector>

#include "import/ArrayViews.h"
#include "lightfield/NumberText.h"

namespace {

// Accepts only text that ReadNumber reads as Ok, and also refuses infinities and NaN.
double Number(const std::string& option, const std::string& text) {
    double value = 0.0;
    if (ReadNumber(text, value) != NumberRead::Ok || !std::isfinite(value))
        throw UsageError(option + " needs numbers, not '" + text + "'");
    return value;
}

// The names ReadImportOption reads through value(); the five flags are absent because they take
// none.
const char* const kValueOptions[] = {"--layout",    "--grid", "--mosaic", "--lenslet", "--views",
                                     "--disparity", "--size", "--crop",   "--dataset", "--axes"};

}  // namespace

NumberRange ParseNumberRange(const std::string& option, const std::string& text) {
    // Splits at the first colon, so "-2:3.5" gives {-2, 3.5}, while in "1:2:3" the max text "2:3"
    // fails Number; MIN equal to MAX is allowed.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError(option + " needs MIN:MAX, not '" + text + "'");
    const NumberRange range{Number(option, text.substr(0, colon)), Number(option, text.substr(colon + 1))};
    if (range.min > range.max) throw UsageError(option + ": MIN is above MAX in '" + text + "'");
    return range;
}

Rectangle ParseRectangle(const std::string& option, const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every comma, keeping empty pieces: "1,2,3" gives three parts and "1,2,3,4," gives
    // five, and both are refused by the count check.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 4) throw UsageError(option + " needs X,Y,W,H, not '" + text + "'");
    // Each part is limited to at most 1 << 20 (1048576); X and Y may be 0, while W and H start at
    // 1.
    return Rectangle{std::int32_t(ParseInteger(option, parts[0], 0, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[1], 0, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[2], 1, 1 << 20)),
                     std::int32_t(ParseInteger(option, parts[3], 1, 1 << 20))};
}

bool ImportOptionTakesValue(const std::string& name) {
    for (const char* option : kValueOptions)
        if (name == option) return true;
    return false;
}

bool ReadImportOption(const std::string& name, const std::function<std::string()>& value,
                      const std::function<void()>& noValue, ImportOptions& options) {
    if (name == "--layout") {
        const std::string text = value();
        const auto layout = LayoutOfName(text);
        if (!layout) throw UsageError("unknown layout '" + text + "'");
        options.layout = *layout;
    } else if (name == "--grid" || name == "--mosaic") {
        const Dimensions d = ParseDimensions(name, value(), 1, 4096);
        options.columns = d.width;
        options.rows = d.height;
        // --mosaic sets the layout only while it is still Detect, so an earlier --layout wins, and
        // a later one overrides it.
        if (name == "--mosaic" && options.layout == ImportLayout::Detect) options.layout = ImportLayout::Mosaic;
    } else if (name == "--lenslet") {
        options.lensletPitch = std::int32_t(ParseInteger(name, value(), 2, 64));
    } else if (name == "--views") {
        options.lensletViews = std::int32_t(ParseInteger(name, value(), 1, 64));
    } else if (name == "--flip-x" || name == "--flip-y" || name == "--transpose" || name == "--serpentine" ||
               name == "--no-shear") {
        // Called before the flag is set, so that a value given to a flag is refused first.
        noValue();
        bool& flag = name == "--flip-x"       ? options.flipX
                     : name == "--flip-y"     ? options.flipY
                     : name == "--transpose"  ? options.transpose
                     : name == "--serpentine" ? options.serpentine
                                              : options.shear;
        // Every flag becomes true except --no-shear, which turns shear off.
        flag = name != "--no-shear";
    } else if (name == "--dataset") {
        options.dataset = value();
        if (options.dataset.empty()) throw UsageError("--dataset needs a dataset's name");
    } else if (name == "--axes") {
        options.axes = value();
        if (!AreAxisLetters(options.axes))
            throw UsageError("--axes needs 4 or 5 of the letters v, u, y, x and c, each once, not '" + options.axes +
                             "'");
    } else if (name == "--disparity") {
        const NumberRange range = ParseNumberRange(name, value());
        options.disparity = DisparityRange{range.min, range.max};
    } else if (name == "--size") {
        const Dimensions d = ParseDimensions(name, value(), 2, 16384);
        options.width = d.width;
        options.height = d.height;
    } else if (name == "--crop") {
        const Rectangle r = ParseRectangle(name, value());
        options.cropX = r.x;
        options.cropY = r.y;
        options.cropWidth = r.width;
        options.cropHeight = r.height;
    } else {
        // Unknown names return before value() or noValue() is called, leaving options unchanged.
        return false;
    }
    return true;
}
