#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Command-line reading shared by the tools, in GNU's conventions. Options
// are "-n value", "-nvalue" (for the letters that take a value),
// "--name value" or "--name=value"; a plain argument is one that does not
// start with '-' (or is "-" alone), and every argument after "--" is plain.
// Every problem is a UsageError, which a tool's main reports with exit status 2.

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArgumentReader {
public:
    // valueLetters: the short options that take a value, such as "o" for
    // "-o FILE" and "-oFILE".
    ArgumentReader(int argc, char** argv, std::string valueLetters = "");

    // Whether every argument has been taken; passes over the "--" that ends
    // the options.
    bool Done();

    // Takes the next argument. Returns true for an option, whose name (with
    // its dashes) goes to name; false for a plain argument, which goes to name.
    bool Next(std::string& name);

    // The value of the option just taken: its "=" part or the next argument.
    std::string Value();

    // Reports an option just taken with "=value" that takes no value.
    void NoValue();

private:
    std::vector<std::string> m_args;
    std::string m_valueLetters;
    std::size_t m_next = 0;
    bool m_optionsEnded = false;  // after "--"
    std::string m_option;         // the option just taken
    std::string m_inlineValue;    // its "=" part
    bool m_hasInlineValue = false;
};

// A whole number from min to max, else a UsageError that names the option.
std::int64_t ParseInteger(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max);

// A real number from min to max, written the same in every locale (a
// decimal point, never a comma), else a UsageError that names the option.
double ParseReal(const std::string& option, const std::string& text, double min, double max);

// Any finite real number, else a UsageError that names the option.
double ParseFiniteReal(const std::string& option, const std::string& text);

struct Dimensions {
    std::int32_t width;
    std::int32_t height;
};

// "WxH" with both from min to max.
Dimensions ParseDimensions(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max);

// "on" or "off".
bool ParseOnOff(const std::string& option, const std::string& text);

// The tools' version, the program's: "1.0.0.1".
const char* ToolVersion();

// Makes the exit status 1, with a message, when what the tool wrote on
// standard output could not all be written (a full disk, a closed pipe):
// checked once the tool ends, after main returns or exit is called.
void CheckStandardOutputAtExit(const char* tool);

// A tool's first step: parse (argc, argv) with parse into options. A
// UsageError is said on stderr ("TOOL: why", then "Try 'TOOL --help'.") and
// gives exit status 2; options.help prints usage and options.version
// "TOOL VERSION", each giving 0 (1 when they cannot be written). Nothing,
// when the tool goes on.
template <typename Options, typename Parse>
std::optional<int> ReadCommandLine(const char* tool, const char* usage, Parse parse, int argc, char** argv,
                                   Options& options) {
    CheckStandardOutputAtExit(tool);
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", tool, e.what(), tool);
        return 2;
    }
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", tool, ToolVersion());
        return 0;
    }
    return std::nullopt;
}
