#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Numbers in the text of files and command lines, read and written the same
// way in every locale. The viewer runs in the user's locale, where the C
// library's strtod and printf would take or write a decimal comma; these
// keep to the "C" locale's form whatever the process's locale is.
//
// The syntax read is strtod's in the "C" locale: optional leading white
// space, an optional sign, then a decimal number with an optional exponent,
// a hexadecimal one ("0x1.8p3"), "inf", "infinity" or "nan".

enum class NumberRead {
    Ok,
    OutOfRange,  // too large (the value is then +-infinity) or too small (+-0)
    NotANumber,  // nothing there that reads as a number
};

// Reads the number at the start of text into value; used gets how many
// characters it took (0 when it is NotANumber).
NumberRead ReadNumberPrefix(std::string_view text, double& value, std::size_t& used);
NumberRead ReadNumberPrefix(std::string_view text, float& value, std::size_t& used);

// The same, where the number must fill the whole text: anything after it
// (trailing white space too) makes it NotANumber.
NumberRead ReadNumber(std::string_view text, double& value);
NumberRead ReadNumber(std::string_view text, float& value);

// A float as printf's "%.9g" writes it in the "C" locale: nine significant
// digits, enough to read back as the same float.
std::string FloatText(float value);

// A double as printf's "%g" writes it in the "C" locale, for messages:
// six significant digits ("0.333333", "1e+308").
std::string DoubleText(double value);
