#pragma once

#include "platform/Platform.h"

// The viewer's command line: the framework's, and two options that are
// answered before any window opens. Other options stay ignored.
class CViewerCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    BOOL m_bShowHelp = FALSE;     // --help: print the usage
    BOOL m_bShowVersion = FALSE;  // --version: print the version
};

// What each prints on standard output.
CString ViewerUsageText();
CString ViewerVersionText();  // "mirelo 1.0.0.1", from the version record
