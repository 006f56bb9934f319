#pragma once

// The application object, its start-up and the command line.

#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/thread/Thread.h"

// The parsed command line.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;

    // Called once per argument; bFlag is TRUE for an option, whose text is
    // given without its leading '-' or '/'.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    CString m_strFileName;  // the first plain argument; empty when there is none
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    BOOL m_bUnregister = FALSE;
    BOOL m_bShowSplash = TRUE;
    CString m_strPrinterName;
};

// The command-line rule, on its own: classifies each argument and feeds it
// to ParseParam. An argument that starts with '-' or '/' is an option,
// except that an argument naming an existing file, or containing a second
// '/', is plain (so absolute paths arrive as paths). A "--" ends the
// options: it is not passed on, and every argument after it is plain.
void AfxParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info);
bool AfxIsOptionArgument(const std::string& arg);

// The application: exactly one global instance, constructed before the
// entry point runs. The layer's main offers the command line to
// AnswerCommandLine, then creates the window system, calls InitInstance
// and, on FALSE, runs ExitInstance and returns its result.
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
    DECLARE_MESSAGE_MAP()
public:
    // The application's name is the executable's file name without its
    // extension when none is given.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;  // the window system's event loop, then ExitInstance

    // Called by the entry point before the window system starts, with the
    // arguments after the program's name (the toolkit's own options still
    // among them): an application that answers its command line without
    // windows (with its usage or its version, say) does so, sets nExitCode
    // and returns TRUE. The default answers nothing.
    virtual BOOL AnswerCommandLine(const std::vector<std::string>& args, int& nExitCode);

    // Parses the arguments after the program's own name.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    HICON LoadIcon(UINT nIDResource) const;

    // ID_HELP: help context HID_BASE_RESOURCE + the template number of the
    // dialog that has the focus, in the help file.
    void OnHelp();
    // Opens the help file with the desktop's handler; shows "Failed to launch
    // help." when the file is missing or nothing opens it.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // The windows' size as a multiple of what the desktop's own scale factor
    // gives them: AnswerCommandLine may set it, before the window system starts.
    double m_dWindowScale = 1.0;

    const char* m_pszAppName = nullptr;       // the title of the framework's message boxes
    const char* m_pszExeName = nullptr;       // the executable's file name without extension
    const char* m_pszHelpFilePath = nullptr;  // the executable's path with the extension ".HLP"
    HINSTANCE m_hInstance = nullptr;

    // Set up by the entry point before InitInstance.
    void SetCommandLine(std::vector<std::string> args, const std::string& exePath);

private:
    std::vector<std::string> m_args;
    std::string m_appName;
    std::string m_exeName;
    std::string m_helpPath;
};

CWinApp* AfxGetApp();
void AfxEnableControlContainer();  // no controls of that kind here: nothing to do
void Enable3dControlsStatic();     // the look is the system's own: nothing to do
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK);
// The entry point's work: the layer's main only calls this.
int AfxWinMain(int argc, char** argv);
