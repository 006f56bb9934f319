/*
 * Reads command lines and checks the output of the tools. ArgumentReader walks argv after the
 * program name, one argument per Next. Done passes over the first "--", and Next calls Done
 * itself, so callers test Done before each Next. Value and NoValue refer to the option that Next
 * took last. The Parse functions check the text of a value and throw a UsageError that names the
 * option. CheckStandardOutputAtExit registers a handler that flushes stdout when the process
 * exits.
 */
#include "ToolArguments.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <unistd.h>

const char* ToolVersion() { return MIRELO_VERSION; }

namespace {

// The atexit handler reads this name, which was set by the last call to CheckStandardOutputAtExit.
const char* g_tool = "";

void FailOnUnwrittenStandardOutput() {
    // errno is cleared so that a nonzero value afterwards comes from the flush. When the flush
    // sets no errno, the message gives no reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", g_tool, error ? ": " : "",
                 error ? std::strerror(error) : "");
    // The exit is under way: only _exit can still set its status.
    _exit(1);
}

}  // namespace

void CheckStandardOutputAtExit(const char* tool) {
    static bool registered = false;
    g_tool = tool;
    // The handler is registered at most once, and later calls only change the name. A failed
    // atexit leaves registered false, so the next call tries again.
    if (!registered) registered = std::atexit(FailOnUnwrittenStandardOutput) == 0;
}

ArgumentReader::ArgumentReader(int argc, char** argv, std::string valueLetters)
    : m_valueLetters(std::move(valueLetters)) {
    for (int i = 1; i < argc; ++i) m_args.emplace_back(argv[i]);
}

bool ArgumentReader::Done() {
    // Only the "--" at the reading position ends the options, and only the first one does. Any
    // later "--" comes back from Next as a plain argument.
    if (!m_optionsEnded && m_next < m_args.size() && m_args[m_next] == "--") {
        m_optionsEnded = true;
        ++m_next;
    }
    return m_next >= m_args.size();
}

bool ArgumentReader::Next(std::string& name) {
    Done();
    // at() throws std::out_of_range once every argument has been taken.
    const std::string& arg = m_args.at(m_next++);
    m_hasInlineValue = false;
    // "-" alone is shorter than 2 characters, so it is a plain argument.
    if (m_optionsEnded || arg.size() < 2 || arg[0] != '-') {
        name = arg;
        return false;
    }
    std::size_t valueAt = std::string::npos;
    if (arg[1] == '-') {
        // A long option's value may follow an '='.
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) valueAt = equals + 1;
        // With no '=', substr(0, npos) keeps the whole argument. "--size=64x64" gives the option
        // "--size" with the value "64x64", and "--size=" gives an empty inline value.
        m_option = arg.substr(0, equals);
    } else if (arg.size() > 2 && m_valueLetters.find(arg[1]) != std::string::npos) {
        // A short option's value may follow its letter directly.
        valueAt = 2;
        // With "o" among the value letters, "-ofile" gives the option "-o" and the value "file". A
        // letter that is not in the list keeps "-ab" whole as the name.
        m_option = arg.substr(0, 2);
    } else {
        m_option = arg;
    }
    if (valueAt != std::string::npos) {
        m_inlineValue = arg.substr(valueAt);
        m_hasInlineValue = true;
    }
    name = m_option;
    return true;
}

std::string ArgumentReader::Value() {
    if (m_hasInlineValue) {
        // The inline value is handed out once, so a second call to Value takes the next argument.
        m_hasInlineValue = false;
        return m_inlineValue;
    }
    if (m_next >= m_args.size()) throw UsageError(m_option + " needs a value");
    return m_args[m_next++];
}

void ArgumentReader::NoValue() {
    if (m_hasInlineValue) throw UsageError(m_option + " takes no value");
}

namespace {

// Reads digits at text[pos...] into value; false when there are none or
// the number passes limit.
bool ReadDigits(const std::string& text, std::size_t& pos, std::int64_t limit, std::int64_t& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Reading stops as soon as the value passes limit. With limit 100, "1000" fails at its
        // fourth digit.
        value = value * 10 + (text[pos] - '0');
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
    // A negative number is read against -min. With min 0, "-0" reads 0 and passes. With min 1 the
    // limit is -1, so even "-0" fails.
    const bool digits = ReadDigits(text, pos, negative ? -min : max, value);
    if (negative) value = -value;
    // The pos test rejects trailing text such as "12abc". Empty text and "-" alone have no digits.
    if (!digits || pos != text.size() || value < min || value > max)
        throw UsageError(option + " must be a whole number from " + RangeText(min, max) + ", not '" + text + "'");
    return value;
}

namespace {

// A number in the "C" locale's form (from_chars ignores the locale), which
// must fill text; nothing when it does not read as one.
bool ReadReal(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no '+', which strtod and people do.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars reads "inf" and "nan", and isfinite turns them down. A value out of the range of
    // a double comes back with an error code and fails.
    return read.ec == std::errc() && read.ptr == end && std::isfinite(value);
}

std::string RealText(double value) {
    char text[32];
    // to_chars with no precision writes the shortest text that reads back as the same double, so
    // 0.5 becomes "0.5".
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

double ParseReal(const std::string& option, const std::string& text, double min, double max) {
    double value = 0.0;
    if (!ReadReal(text, value) || value < min || value > max)
        throw UsageError(option + " must be a number from " + RealText(min) + " to " + RealText(max) + ", not '" +
                         text + "'");
    return value;
}

double ParseFiniteReal(const std::string& option, const std::string& text) {
    double value = 0.0;
    if (!ReadReal(text, value)) throw UsageError(option + " must be a number, not '" + text + "'");
    return value;
}

Dimensions ParseDimensions(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max) {
    std::size_t pos = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Width and height are both read against max, and min is checked afterwards. The ++pos passes
    // over the 'x' or 'X'. "640x480" passes, while "640x", "x480" and "640x480p" fail.
    const bool ok = ReadDigits(text, pos, max, width) && pos < text.size() && (text[pos] == 'x' || text[pos] == 'X') &&
                    ReadDigits(text, ++pos, max, height) && pos == text.size() && width >= min && height >= min;
    if (!ok)
        throw UsageError(option + " must be WIDTHxHEIGHT with each from " + RangeText(min, max) + ", not '" + text +
                         "'");
    // Both values are at most max, an std::int32_t, so the narrowing keeps them.
    return Dimensions{std::int32_t(width), std::int32_t(height)};
}

bool ParseOnOff(const std::string& option, const std::string& text) {
    // Only the exact lowercase words are accepted, so "ON" is a UsageError.
    if (text == "on") return true;
    if (text == "off") return false;
    throw UsageError(option + " must be 'on' or 'off', not '" + text + "'");
}
