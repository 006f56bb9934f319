#include "app/ViewerCommandLine.h"

#include <string>

#include "res/Resources.h"

ViewerCommandLineAnswer AnswerOfCommandLine(const std::vector<std::string>& args) {
    ViewerCommandLineAnswer answer = ViewerCommandLineAnswer::None;
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (!AfxIsOptionArgument(arg)) continue;
        if (arg == "-h" || arg == "--help") return ViewerCommandLineAnswer::Help;
        if (arg == "--version") answer = ViewerCommandLineAnswer::Version;
    }
    return answer;
}

CString ViewerUsageText() {
    return "Usage: mirelo [--] [FILE.lf | FOLDER | IMAGE]\n"
           "Shows a light field and lets you move the camera across its camera grid\n"
           "and focus a synthetic aperture. FOLDER is a folder of views and IMAGE one\n"
           "image holding them, read as mirelo-pack reads them with no options. With\n"
           "no argument, or one that cannot be read, the view is grey.\n"
           "Keys: Alt+E Enable Interpolation, Alt+N Enable Depth of Field, Alt+D Depth\n"
           "of Field, Alt+F Focal Distance, Alt+T Translate X, Alt+R Translate Y; the\n"
           "arrow keys, Page Up/Down, Home and End move the focused slider; Ctrl+O\n"
           "opens a file or folder; Enter, Escape or Alt+F4 close the viewer.\n"
           "Mouse: drag on the view with the left button to move the camera (the\n"
           "scene follows the pointer); turn the wheel over the view to step Focal\n"
           "Distance, away from you to focus farther. Drop a light field file, a\n"
           "folder of views or an image on the window to open it.\n"
           "Options:\n"
           "  --help, -h  print this help and exit\n"
           "  --version   print the version and exit\n"
           "  --          end of the options: the next argument is the file, even\n"
           "              if it starts with '-'\n"
           "Other arguments that start with '-', or with '/' but name no existing\n"
           "file and hold no second '/', are options and are ignored.\n"
           "Exit status: 0 when the viewer is closed (or a load at start-up is\n"
           "cancelled), 1 when there is no display to open the window on or the help\n"
           "cannot be written.\n";
}

CString ViewerVersionText() {
    const WORD* v = kVersionInfo.fileVersion;
    return "mirelo " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]) + "\n";
}
