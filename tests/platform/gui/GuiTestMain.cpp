// The GUI tests run inside the layer's own start-up: the application
// object's InitInstance runs them, on the user-interface thread, with the
// window system up.

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "res/Resources.h"
#include "tests/platform/gui/GuiSupport.h"

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() {
        AfxRegisterResources(MireloResources());
        AfxRegisterResources(TestResources());
    }
    BOOL InitInstance() override {
        m_result = RUN_ALL_TESTS();
        return FALSE;
    }
    int ExitInstance() override { return m_result; }
    void WinHelp(DWORD_PTR dwData, UINT nCmd) override {
        g_lastHelpContext = dwData;
        CWinApp::WinHelp(dwData, nCmd);
    }

    DECLARE_MESSAGE_MAP()

private:
    int m_result = 1;
};

// As the program does: the help command goes to the framework's handler.
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CTestApp theApp;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver keeps a little per-process state until exit and is
    // unloaded then; kept loaded, the leak checker can name it (lsan.supp).
    for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
#endif
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    return AfxWinMain(argc, argv);
}
