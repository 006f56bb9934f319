#include "app/ViewerCommandLine.h"

#include <cstring>
#include <string>

#include "res/Resources.h"

void CViewerCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    // The option's text arrives without its first '-'.
    if (bFlag && std::strcmp(pszParam, "-help") == 0)
        m_bShowHelp = TRUE;
    else if (bFlag && std::strcmp(pszParam, "-version") == 0)
        m_bShowVersion = TRUE;
    else
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

CString ViewerUsageText() {
    return "Usage: mirelo [FILE.lf | FOLDER | IMAGE]\n"
           "Shows a light field and lets you move the camera across its camera grid\n"
           "and focus a synthetic aperture. FOLDER is a folder of views and IMAGE one\n"
           "image holding them, read as mirelo-pack reads them with no options. With\n"
           "no argument, or one that cannot be read, the view is grey.\n"
           "Keys: Alt+E Enable Interpolation, Alt+N Enable Depth of Field, Alt+D Depth\n"
           "of Field, Alt+F Focal Distance, Alt+T Translate X, Alt+R Translate Y; the\n"
           "arrow keys, Page Up/Down, Home and End move the focused slider; Enter,\n"
           "Escape or Alt+F4 close the viewer.\n"
           "Options:\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "Other options are ignored.\n";
}

CString ViewerVersionText() {
    const WORD* v = kVersionInfo.fileVersion;
    return "mirelo " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]) + "\n";
}
