/*
 * Parses integer and WxH option values digit by digit, and throws a UsageError naming the option
 * and its range for anything else. The only sign accepted is a leading minus, and no spaces are
 * allowed.
 */
#include "import/OptionValues.h"

#include <cctype>

namespace {

// Reads digits at text[pos...] into value; false when there are none or
// the number passes limit.
bool ReadDigits(const std::string& text, std::size_t& pos, std::int64_t limit, std::int64_t& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        // Stops as soon as the value passes limit, which keeps the multiplication from overflowing
        // while the limit stays well below the int64 maximum.
        if (value > limit) return false;
        ++pos;
    }
    return pos > start;
}

std::string RangeText(std::int64_t min, std::int64_t max) { return std::to_string(min) + " to " + std::to_string(max); }

}  // namespace

std::int64_t ParseInteger(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max) {
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++pos;
    std::int64_t value = 0;
    // A negative value is bounded by -min: with min -5, "-7" reads 7, passes 5 and fails. When min
    // is not negative, any nonzero digit after '-' fails, while "-0" gives 0.
    const bool digits = ReadDigits(text, pos, negative ? -min : max, value);
    if (negative) value = -value;
    if (!digits || pos != text.size() || value < min || value > max)
        throw UsageError(option + " must be a whole number from " + RangeText(min, max) + ", not '" + text + "'");
    return value;
}

Dimensions ParseDimensions(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max) {
    std::size_t pos = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Accepts "640x480" or "640X480". ++pos steps past the x before the height is read. Each
    // number is bounded by max while it is read, and checked against min afterwards.
    const bool ok = ReadDigits(text, pos, max, width) && pos < text.size() && (text[pos] == 'x' || text[pos] == 'X') &&
                    ReadDigits(text, ++pos, max, height) && pos == text.size() && width >= min && height >= min;
    if (!ok)
        throw UsageError(option + " must be WIDTHxHEIGHT with each from " + RangeText(min, max) + ", not '" + text +
                         "'");
    return Dimensions{std::int32_t(width), std::int32_t(height)};
}
