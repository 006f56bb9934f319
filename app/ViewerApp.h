#pragma once

#include "app/ViewerCommandLine.h"
#include "platform/Platform.h"

// The application: runs the viewer dialog modally as its main window and
// ends when the dialog closes. It has no message loop of its own. Asked for
// its usage or version, it prints that and opens no window; an option with a
// missing or wrong value ends it with status 2, before any window.
class CViewerApp : public CWinApp {
public:
    CViewerApp();

    BOOL AnswerCommandLine(const std::vector<std::string>& args, int& nExitCode) override;
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    ViewerOptions m_options;  // read from the command line before the window system starts
};
