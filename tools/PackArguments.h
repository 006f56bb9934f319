#pragma once

#include <cstdint>
#include <string>

#include "import/ImportLightField.h"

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

// mirelo-pack's command line.
struct PackOptions {
    std::string input;     // the folder or image to pack
    std::string output;    // the light field file, or with --unpack the folder
    std::string unpack;    // the light field file to take apart, or empty
    bool force = false;    // --force: unpack into a folder that already holds views
    ImportOptions import;  // how to read the input
    bool help = false;     // --help: print the usage and do nothing else
    bool version = false;  // --version: print the version and do nothing else
};

// Reads the arguments after argv[0]; a UsageError names what is wrong.
PackOptions ParsePackOptions(int argc, char** argv);
