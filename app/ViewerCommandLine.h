#pragma once

#include <string>
#include <vector>

#include "import/ImportLightField.h"
#include "platform/Platform.h"

// The viewer's command line: the framework's, the options answered before
// any window opens, and those that say how to show the light field. Other
// options stay ignored.
enum class ViewerCommandLineAnswer {
    None,     // go on and open the window
    Help,     // -h or --help: print the usage
    Version,  // --version: print the version
};

struct ViewerOptions {
    ViewerCommandLineAnswer answer = ViewerCommandLineAnswer::None;  // the usage wins over the version
    ImportOptions import;  // how to read the folder or image named: the importer's options
    double scale = 1.0;    // --scale=F: the windows at F times their size
};

// Reads args, the arguments after the program's name. As for the framework,
// an argument that names an existing file is the file, and none after "--"
// is an option. The options with a value take it joined by '=' (--grid=9x9),
// so that the path stays the first plain argument. A value that is missing
// or wrong throws a UsageError naming the option.
ViewerOptions ReadViewerOptions(const std::vector<std::string>& args);

// What each prints on standard output.
CString ViewerUsageText();
CString ViewerVersionText();  // "mirelo 1.0.0.1", from the version record
