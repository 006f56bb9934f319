#include "app/ViewerApp.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "app/LightFieldOpening.h"
#include "app/ViewerDlg.h"
#include "import/OptionValues.h"
#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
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
    try {
        m_options = ReadViewerOptions(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr,
                     "mirelo: %s\nUsage: mirelo [options] [--] [FILE.lf | FOLDER | IMAGE]\nTry 'mirelo --help'.\n",
                     e.what());
        nExitCode = 2;
        return TRUE;
    }
    const ViewerCommandLineAnswer answer = m_options.answer;
    if (answer == ViewerCommandLineAnswer::None) {
        m_dWindowScale = m_options.scale;
        return FALSE;
    }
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
    // long load shows the loading window, and a cancel there, or in the
    // layout window, ends the program. One that cannot be read shows grey,
    // and says why on stderr.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!cmdInfo.m_strFileName.IsEmpty()) {
        LightFieldSource source;
        source.paths = {cmdInfo.m_strFileName.str()};
        source.options = m_options.import;
        LightFieldOpened opened = OpenLightFieldAskingLayout(source, nullptr);
        if (opened.cancelled) return FALSE;
        if (!opened.lightField) std::fprintf(stderr, "mirelo: %s\n", opened.error.c_str());
        if (opened.lightField) dlg.m_strLightFieldPath = cmdInfo.m_strFileName;
        dlg.m_pLightField = opened.lightField.release();
    }

    m_pMainWnd = &dlg;
    dlg.DoModal();

    // FALSE: no message loop follows; the application ends here.
    return FALSE;
}
