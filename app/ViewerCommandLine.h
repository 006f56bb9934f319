#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

// The viewer's command line: the framework's, and the options answered
// before any window opens. Other options stay ignored.
enum class ViewerCommandLineAnswer {
    None,     // go on and open the window
    Help,     // -h or --help: print the usage
    Version,  // --version: print the version
};

// Which of them args ask for, the arguments after the program's name; the
// usage wins over the version. As for the framework, an argument that names
// an existing file is the file, and none after "--" is an option.
ViewerCommandLineAnswer AnswerOfCommandLine(const std::vector<std::string>& args);

// What each prints on standard output.
CString ViewerUsageText();
CString ViewerVersionText();  // "mirelo 1.0.0.1", from the version record
