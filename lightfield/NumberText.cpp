#include "lightfield/NumberText.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// from_chars reports a number out of range without telling which end: the
// position of its leading significant digit does. This is that digit's
// power of the base (10, or 2 for hexadecimal), the written exponent
// included; number is a mantissa and exponent that from_chars has read.
long MagnitudeOrder(std::string_view number, bool hex) {
    const int step = hex ? 4 : 1;  // bits or decimal places per digit
    long order = 0;
    long places = 0;    // digits after the point so far
    bool seen = false;  // a nonzero digit
    bool point = false;
    std::size_t i = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!(hex ? IsHexDigit(c) : IsDigit(c))) break;
        if (point) ++places;
        if (seen) {
            if (!point) order += step;
        } else if (DigitValue(c) != 0) {
            seen = true;
            order = point ? -places * step : 0;
        }
    }
    // The exponent, held well inside a long: any number that far out is
    // out of range whichever way.
    if (i < number.size() && (number[i] | 0x20) == (hex ? 'p' : 'e')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        long exponent = 0;
        for (; i < number.size() && IsDigit(number[i]); ++i)
            if (exponent < 1000000) exponent = exponent * 10 + (number[i] - '0');
        order += negative ? -exponent : exponent;
    }
    return order;
}

template <typename T>
NumberRead ReadPrefix(std::string_view text, T& value, std::size_t& used) {
    used = 0;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // from_chars takes a '-' of its own, which must not follow the sign.
    if (i >= text.size() || text[i] == '+' || text[i] == '-') return NumberRead::NotANumber;

    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    bool hex = false;
    if (last - first >= 2 && first[0] == '0' && (first[1] | 0x20) == 'x') {
        // A hexadecimal number needs a digit after "0x" (or after "0x.");
        // without one, strtod reads the "0" alone.
        const bool digits = (last - first >= 3 && IsHexDigit(first[2])) ||
                            (last - first >= 4 && first[2] == '.' && IsHexDigit(first[3]));
        if (!digits) {
            value = negative ? -T(0) : T(0);
            used = i + 1;
            return NumberRead::Ok;
        }
        first += 2;
        hex = true;
    }
    T magnitude = 0;
    const std::from_chars_result r =
        std::from_chars(first, last, magnitude, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return NumberRead::NotANumber;
    used = std::size_t(r.ptr - text.data());
    if (r.ec == std::errc::result_out_of_range) {
        const bool tooLarge = MagnitudeOrder(std::string_view(first, std::size_t(r.ptr - first)), hex) >= 0;
        magnitude = tooLarge ? std::numeric_limits<T>::infinity() : T(0);
        value = negative ? -magnitude : magnitude;
        return NumberRead::OutOfRange;
    }
    value = negative ? -magnitude : magnitude;
    return NumberRead::Ok;
}

template <typename T>
NumberRead ReadWhole(std::string_view text, T& value) {
    std::size_t used = 0;
    const NumberRead read = ReadPrefix(text, value, used);
    if (read != NumberRead::NotANumber && used != text.size()) return NumberRead::NotANumber;
    return read;
}

}  // namespace

NumberRead ReadNumberPrefix(std::string_view text, double& value, std::size_t& used) {
    return ReadPrefix(text, value, used);
}
NumberRead ReadNumberPrefix(std::string_view text, float& value, std::size_t& used) {
    return ReadPrefix(text, value, used);
}
NumberRead ReadNumber(std::string_view text, double& value) { return ReadWhole(text, value); }
NumberRead ReadNumber(std::string_view text, float& value) { return ReadWhole(text, value); }

std::string FloatText(float value) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    return std::string(text, r.ptr);
}

std::string DoubleText(double value) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, r.ptr);
}
