#pragma once

#include <string>

#include "import/ImportArguments.h"

// mirelo-pack's command line; each problem is a UsageError naming the option.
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
