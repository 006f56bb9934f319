#pragma once

#include <cstdint>
#include <string>

// Values of mirelo-pack's options; each problem is a UsageError naming the option.

struct NumberRange {
    double min;
    double max;
};

// "MIN:MAX", two finite numbers with MIN <= MAX.
NumberRange ParseNumberRange(const std::string& option, const std::string& text);

struct Rectangle {
    std::int32_t x, y, width, height;
};

// "X,Y,W,H": X and Y at least 0, W and H at least 1.
Rectangle ParseRectangle(const std::string& option, const std::string& text);
