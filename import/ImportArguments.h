#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "import/ImportLightField.h"
#include "import/OptionValues.h"

// The importer's options on a command line, read the same way by
// mirelo-pack and the viewer: --layout, --grid, --mosaic, --lenslet,
// --views, --flip-x, --flip-y, --transpose, --serpentine, --no-shear,
// --disparity, --size, --crop, --dataset and --axes. Each problem is a UsageError naming the option.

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

// Reads the option name (with its dashes, "--grid") into options, when it
// is one of the importer's: value() gives the value of an option that takes
// one, and noValue() is called for one that takes none, to refuse a value
// given all the same. False, with options untouched, for any other name.
bool ReadImportOption(const std::string& name, const std::function<std::string()>& value,
                      const std::function<void()>& noValue, ImportOptions& options);

// Whether name is one of the importer's options that take a value.
bool ImportOptionTakesValue(const std::string& name);
