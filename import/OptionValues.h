#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Values of command-line options, read the same way by every program that
// takes them: the tools and the viewer. Each problem is a UsageError whose
// message names the option; the program reports it with exit status 2.

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole number from min to max, else a UsageError that names the option.
std::int64_t ParseInteger(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max);

struct Dimensions {
    std::int32_t width;
    std::int32_t height;
};

// "WxH" with both from min to max.
Dimensions ParseDimensions(const std::string& option, const std::string& text, std::int32_t min, std::int32_t max);
