#pragma once

// Helpers for tests on a real X server: scripts of steps that run inside
// whatever event loop is running (modal loops and message boxes included),
// key presses and clicks through xdotool, and screenshots of the screen.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

// Runs "xdotool <args>"; true when it succeeded.
bool Xdo(const std::string& args);

// The screen's pixels inside a rectangle (screen coordinates), as RGB bytes.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
bool GrabScreen(const RECT& area, Screenshot& shot);

// The control of a dialog that has the keyboard focus, or 0.
int FocusedControlId(HWND dialog);

// A script: steps run in order from a timer, in any event loop. A wait step
// holds the script until its condition is true; one that times out fails the
// test and ends the script's dialogs, so nothing is left running.
class Script : public QObject {
public:
    Script& Do(std::function<void()> action);
    Script& Wait(std::string what, std::function<bool()> condition, int timeoutMs = 5000);
    // Like Wait, but one that times out fails the test and goes on, so that
    // the steps after it still run: they tidy up, and their checks show what
    // was there instead.
    Script& WaitOrGoOn(std::string what, std::function<bool()> condition, int timeoutMs = 5000);
    // Waits until the dialog is on screen and has the keyboard focus.
    Script& WaitActive(CDialog& dialog);
    void Start(CDialog& dialog);  // the dialog to end with -1 on failure
    bool Finished() const { return m_next >= m_steps.size(); }

private:
    struct Step {
        std::string what;
        std::function<bool()> run;
        int timeoutMs;
    };
    void Tick();
    void Fail(const std::string& what);
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    qint64 m_stepStarted = 0;
    QTimer m_timer;
    std::vector<CDialog*> m_dialogs;
};

// A dialog whose initialisation and system commands a test supplies.
class CTestDialog : public CDialog {
public:
    explicit CTestDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    std::function<void(CTestDialog&)> onInit;
    std::function<void(CTestDialog&, UINT)> onSysCommand;  // nullptr: the default handling
    std::function<void(CTestDialog&)> onPaint;             // nullptr: the default handling
    std::vector<UINT> sysCommands;
    int destroyMessages = 0;

    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnDestroy();
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};

// A thread whose work a test supplies.
class CTestThread : public CWinThread {
public:
    std::function<BOOL()> init;
    std::function<int()> run;
    std::function<void()> exit;
    BOOL InitInstance() override { return init ? init() : TRUE; }
    int Run() override { return run ? run() : 0; }
    int ExitInstance() override {
        if (exit) exit();
        return 0;
    }
};

// The help context that the last F1 asked for.
extern DWORD_PTR g_lastHelpContext;

// The identifiers of the test's own template.
#define IDD_TEST_GL 9001
#define IDC_TEST_VIEW_A 2001
#define IDC_TEST_VIEW_B 2002
#define IDC_TEST_VIEW_C 2003
const ResourceTable& TestResources();
