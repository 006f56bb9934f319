#include "app/ViewerApp.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "app/LightFieldOpening.h"
#include "app/ViewerCommandLine.h"
#include "app/ViewerDlg.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/SampleMemory.h"
#include "platform/memory/HugePages.h"
#include "res/Resources.h"

BEGIN_MESSAGE_MAP(CViewerApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object, constructed before the entry point runs.
CViewerApp theApp;

// The program's resources are known to the layer before anything loads one.
CViewerApp::CViewerApp() { AfxRegisterResources(MireloResources()); }

BOOL CViewerApp::AnswerCommandLine(const std::vector<std::string>& args, int& nExitCode) {
    const ViewerCommandLineAnswer answer = AnswerOfCommandLine(args);
    if (answer == ViewerCommandLineAnswer::None) return FALSE;
    std::fputs(answer == ViewerCommandLineAnswer::Help ? ViewerUsageText() : ViewerVersionText(), stdout);
    // A help that did not reach its reader (a full disk, a closed pipe) is a failure.
    nExitCode = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    if (nExitCode != 0) std::fputs("mirelo: cannot write to standard output\n", stderr);
    return TRUE;
}

BOOL CViewerApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControlsStatic();

    CViewerDlg dlg;

    // Before the render thread exists; runs started in different seconds
    // sample different aperture points.
    ApertureRandom::Seed(static_cast<std::uint32_t>(std::time(nullptr)));

    // Large light fields load into huge pages, which fault in 512 times
    // less often than ordinary ones.
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});

    // The light field named on the command line, before the dialog shows; a
    // long load shows the loading window, and a cancel there ends the program.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    dlg.m_strLightFieldPath = cmdInfo.m_strFileName;
    dlg.m_pLightField = LoadLightFieldShowingProgress(cmdInfo.m_strFileName, nullptr);
    if (dlg.m_pLightField == nullptr) return FALSE;

    m_pMainWnd = &dlg;
    dlg.DoModal();

    // FALSE: no message loop follows; the application ends here.
    return FALSE;
}
