#include "PackArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ToolArguments.h"

namespace {

double Number(const std::string& option, const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    if (text.empty() || end != start + text.size() || errno != 0 || !std::isfinite(value))
        throw UsageError(option + " needs numbers, not '" + text + "'");
    return value;
}

}  // namespace

NumberRange ParseNumberRange(const std::string& option, const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError(option + " needs MIN:MAX, not '" + text + "'");
    const NumberRange range{Number(option, text.substr(0, colon)), Number(option, text.substr(colon + 1))};
    if (range.min > range.max) throw UsageError(option + ": MIN is above MAX in '" + text + "'");
    return range;
}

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
