/*
 * Reads the viewer's options from its arguments and gives the texts printed for --help and
 * --version. ReadViewerOptions walks the arguments up to "--" and hands each long option to
 * ReadOption. ReadOption reads --scale itself and passes every other name to the importer's
 * ReadImportOption. Help and version are only noted during the walk, so every option is still
 * read, and a bad value throws even when --help is given.
 */
#include "app/ViewerCommandLine.h"

#include <string>

#include "import/ImportArguments.h"
#include "lightfield/NumberText.h"
#include "res/Resources.h"

namespace {

// The range --scale accepts, inclusive at both ends; the error message and the usage text repeat
// these numbers and must change with them.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 8.0;

double ParseScale(const std::string& option, const std::string& text) {
    double value = 0.0;
    // Negated, so that a NaN fails as well, since both comparisons are false for it. For example,
    // "--scale=9" reads as 9, which is above 8, so it throws "--scale must be a number from 0.5 to
    // 8, not '9'".
    if (ReadNumber(text, value) != NumberRead::Ok || !(value >= kMinScale && value <= kMaxScale))
        throw UsageError(option + " must be a number from 0.5 to 8, not '" + text + "'");
    return value;
}

// One option given as --name or --name=value.
void ReadOption(const std::string& arg, ViewerOptions& options) {
    // Split at the first '=', so a value may itself hold '='. "--crop=1,2,3,4" gives name "--crop"
    // and value "1,2,3,4". For "--scale", find returns npos, substr keeps the whole argument as
    // the name, and joined is false.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool joined = equals != std::string::npos;
    const std::string value = joined ? arg.substr(equals + 1) : std::string();
    const bool takesValue = name == "--scale" || ImportOptionTakesValue(name);
    // "--scale" alone throws here. "--scale=" counts as joined, so its empty value goes on to
    // ParseScale instead.
    if (takesValue && !joined) throw UsageError(name + " needs a value, joined to it: " + name + "=VALUE");
    if (name == "--scale") {
        options.scale = ParseScale(name, value);
        return;
    }
    // Options of no meaning here are ignored, as the framework's are.
    ReadImportOption(
        name, [&value] { return value; },
        [&] {
            // Called back for an option that takes no value. A joined value, as in "--flip-x=1",
            // is an error and not ignored.
            if (joined) throw UsageError(name + " takes no value");
        },
        options.import);
}

}  // namespace

ViewerOptions ReadViewerOptions(const std::vector<std::string>& args) {
    ViewerOptions options;
    bool version = false;
    bool help = false;
    for (const std::string& arg : args) {
        // Everything after "--" is left unread, so a file whose name starts with '-' is never
        // taken as an option.
        if (arg == "--") break;
        // Plain arguments such as the light field's path are skipped here; they are read
        // elsewhere.
        if (!AfxIsOptionArgument(arg)) continue;
        // "-h" is the only short option. Any other single-dash argument fails the "--" test below
        // and is ignored.
        if (arg == "-h" || arg == "--help")
            help = true;
        else if (arg == "--version")
            version = true;
        else if (arg.compare(0, 2, "--") == 0)
            ReadOption(arg, options);
    }
    // Help wins whatever the order, so "--version --help" prints the usage.
    options.answer = help      ? ViewerCommandLineAnswer::Help
                     : version ? ViewerCommandLineAnswer::Version
                               : ViewerCommandLineAnswer::None;
    return options;
}

// The option list and exit statuses here describe ReadOption, ParseScale's range and the
// application's exit codes, and must follow them when those change.
CString ViewerUsageText() {
    return "Usage: mirelo [options] [--] [FILE.lf | FOLDER | IMAGE]\n"
           "Shows a light field and lets you move the camera across its camera grid\n"
           "and focus a synthetic aperture. FOLDER is a folder of views and IMAGE one\n"
           "image holding them, read as mirelo-pack reads them with the same options.\n"
           "With no argument the view is grey; with one that cannot be read too, and\n"
           "the reason goes to stderr.\n"
           "Keys: Alt+E Enable Interpolation, Alt+N Enable Depth of Field, Alt+D Depth\n"
           "of Field, Alt+F Focal Distance, Alt+T Translate X, Alt+R Translate Y; the\n"
           "arrow keys, Page Up/Down, Home and End move the focused slider; Ctrl+O\n"
           "opens a file or folder, or several views of one light field; Enter,\n"
           "Escape or Alt+F4 close the viewer.\n"
           "Mouse: drag on the view with the left button to move the camera (the\n"
           "scene follows the pointer); turn the wheel over the view to step Focal\n"
           "Distance, away from you to focus farther. Drop a light field file, a\n"
           "folder of views or an image on the window to open it; several files\n"
           "dropped at once are the views of one light field. A folder or image\n"
           "whose layout cannot be told opens a window that asks for it; one that\n"
           "cannot be opened leaves the view as it was and says why.\n"
           "Options (a value is joined to its option by '='):\n"
           "  --grid=UxV           a folder's grid: U cameras across, V down\n"
           "  --mosaic=UxV         the views of one image: U across, V down\n"
           "  --lenslet=N          pixels per microlens, 2 to 64\n"
           "  --views=K            keep the central K x K lenslet views\n"
           "  --layout=NAME        force a layout (see mirelo-pack --help)\n"
           "  --dataset=NAME       the dataset of an HDF5 or MATLAB file to read\n"
           "  --axes=LETTERS       an array's axes, of v, u, y, x and c\n"
           "  --flip-x             mirror the camera columns\n"
           "  --flip-y             mirror the camera rows\n"
           "  --transpose          the views run column by column\n"
           "  --serpentine         every other camera row runs backwards\n"
           "  --disparity=MIN:MAX  the scene's disparity, pixels per camera step\n"
           "  --no-shear           keep the views as they are\n"
           "  --crop=X,Y,W,H       crop every view first\n"
           "  --size=SxT           resample the views\n"
           "  --scale=F            show the window at F times its size, 0.5 to 8\n"
           "  --help, -h           print this help and exit\n"
           "  --version            print the version and exit\n"
           "  --                   end of the options: the next argument is the\n"
           "                       file, even if it starts with '-'\n"
           "The layout options are mirelo-pack's (see mirelo-pack --help) and apply\n"
           "to the light field named here. Other arguments that start with '-', or\n"
           "with '/' but name no existing file and hold no second '/', are options\n"
           "and are ignored.\n"
           "Exit status: 0 when the viewer is closed (or a load at start-up is\n"
           "cancelled), 1 when there is no display to open the window on or the help\n"
           "cannot be written, 2 for an option with a missing or wrong value.\n";
}

CString ViewerVersionText() {
    // The version record's four numbers, each written in decimal and joined by dots.
    const WORD* v = kVersionInfo.fileVersion;
    return "mirelo " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]) + "\n";
}
