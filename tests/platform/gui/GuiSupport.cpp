/*
 * Helpers for GUI tests on a live X server. xdotool and the import command run through the shell,
 * and a screenshot is read back from a raw RGB file. Script queues steps and runs them from a 15
 * ms QTimer, so they advance inside whatever event loop is running, modal dialogs included. Steps
 * are added with Do, Wait, WaitOrGoOn and WaitActive; Start registers the dialog to end on failure
 * and begins ticking. CTestDialog forwards its messages to callbacks the test supplies, and a
 * dialog template defined in code is exposed as test resources.
 */
#include "tests/platform/gui/GuiSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/Messages.h"

// Set by the test application's WinHelp override to the context of each help request, for tests to
// read.
DWORD_PTR g_lastHelpContext = 0;

bool Xdo(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    // Output is discarded, so only the exit status counts: true only when the shell command exited
    // with 0.
    return std::system(command.c_str()) == 0;
}

bool GrabScreen(const RECT& area, Screenshot& shot) {
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    if (shot.width <= 0 || shot.height <= 0) return false;
    // The process id in the name keeps test processes running at once from sharing a file.
    const std::string file = "/tmp/mirelo-shot-" + std::to_string(::getpid()) + ".rgb";
    // For example, area {10, 20, 110, 80} gives -crop 100x60+10+20. The rgb: output is headerless
    // 8-bit R, G, B triples, row by row from the top.
    const std::string command = "import -window root -crop " + std::to_string(shot.width) + "x" +
                                std::to_string(shot.height) + "+" + std::to_string(area.left) + "+" +
                                std::to_string(area.top) + " +repage -depth 8 rgb:" + file + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(file, std::ios::binary);
    shot.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    // A missing or short file fails here: a 100 x 60 area needs exactly 18000 bytes.
    return shot.rgb.size() == static_cast<std::size_t>(shot.width) * shot.height * 3;
}

int FocusedControlId(HWND dialog) {
    HWND focus = ::GetFocus();
    // Gives 0 when nothing has focus, or when the focused window is not a direct child of the
    // dialog (the dialog itself included).
    return focus && ::GetParent(focus) == dialog ? ::GetDlgCtrlID(focus) : 0;
}

// --- Script --------------------------------------------------------------------

Script& Script::Do(std::function<void()> action) {
    // A Do step finishes on its first tick, so its timeout of 0 is never checked.
    m_steps.push_back({"",
                       [action] {
                           action();
                           return true;
                       },
                       0});
    return *this;
}

Script& Script::Wait(std::string what, std::function<bool()> condition, int timeoutMs) {
    m_steps.push_back({std::move(what), std::move(condition), timeoutMs});
    return *this;
}

Script& Script::WaitOrGoOn(std::string what, std::function<bool()> condition, int timeoutMs) {
    // The start time is shared through a pointer so that every copy of the lambda sees it. -1
    // means the step has not run yet, so the clock starts at its first tick, not when it is
    // queued.
    auto started = std::make_shared<qint64>(-1);
    auto step = [what, condition, timeoutMs, started] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (*started < 0) *started = now;
        if (condition()) return true;
        // Within the limit the script keeps waiting. After it, the failure is recorded but true is
        // returned, so the script moves on.
        if (now - *started <= timeoutMs) return false;
        ADD_FAILURE() << "timed out after " << timeoutMs << " ms waiting for " << what;
        return true;
    };
    // The step's own limit is only a backstop: the condition above gives up first.
    return Wait(what, step, timeoutMs + 60000);
}

Script& Script::WaitActive(CDialog& dialog) {
    // Active, and settled where the window manager put it: the same place on
    // several ticks in a row (a dialog is centred again once it has a frame).
    // A window manager slowed by a busy machine may map the dialog without
    // focusing it; then it is asked each second to activate it, as a click
    // on the dialog would.
    auto last = std::make_shared<RECT>();
    // Counts consecutive ticks in the same place. The first comparison is against a zeroed RECT,
    // so at least five ticks are needed.
    auto steady = std::make_shared<int>(0);
    auto asked = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
    return Wait(
        "the dialog to be active",
        [&dialog, last, steady, asked] {
            if (!::IsWindowVisible(dialog.m_hWnd)) return false;
            HWND focus = ::GetFocus();
            if (!focus || (focus != dialog.m_hWnd && ::GetParent(focus) != dialog.m_hWnd)) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                // Asks the window manager at most once a second, not on every 15 ms tick.
                if (now - *asked >= 1000) {
                    *asked = now;
                    char title[256] = {};
                    ::GetWindowText(dialog.m_hWnd, title, sizeof title);
                    // The pid and the anchored title select only this process's visible window
                    // with exactly that title.
                    Xdo("search --onlyvisible --pid " + std::to_string(::getpid()) + " --name '^" + title +
                        "$' windowactivate");
                }
                return false;
            }
            RECT now;
            ::GetWindowRect(dialog.m_hWnd, &now);
            const bool same = now.left == last->left && now.top == last->top;
            *last = now;
            *steady = same ? *steady + 1 : 0;
            return *steady >= 4;
        },
        10000);
}

void Script::Start(CDialog& dialog) {
    m_dialogs.push_back(&dialog);
    // The first step's timeout is measured from here.
    m_stepStarted = QDateTime::currentMSecsSinceEpoch();
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_timer.start(15);
}

void Script::Tick() {
    // Runs every step that is ready in one tick, so a Do after a satisfied wait runs at once.
    while (m_next < m_steps.size()) {
        Step& step = m_steps[m_next];
        if (step.run()) {
            ++m_next;
            m_stepStarted = QDateTime::currentMSecsSinceEpoch();
            continue;
        }
        // The timeout counts from when the previous step finished, or from Start.
        if (QDateTime::currentMSecsSinceEpoch() - m_stepStarted > step.timeoutMs) Fail(step.what);
        return;
    }
    m_timer.stop();
}

void Script::Fail(const std::string& what) {
    ADD_FAILURE() << "timed out waiting for " << what << " (step " << m_next << ")";
    m_timer.stop();
    // Jumping to the end makes Finished true and keeps later ticks from running steps.
    m_next = m_steps.size();
    // Closes a message box that is the active modal widget, then ends each registered dialog,
    // newest first, with -1.
    if (QWidget* modal = QApplication::activeModalWidget())
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->done(0);
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) (*it)->EndDialog(-1);
}

// --- The test dialog -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_DESTROY()
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CTestDialog::OnPaint() {
    if (onPaint)
        onPaint(*this);
    else
        CDialog::OnPaint();
}

BOOL CTestDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // onInit runs after the base initialisation, so the controls already exist.
    if (onInit) onInit(*this);
    return TRUE;
}

void CTestDialog::OnSysCommand(UINT nID, LPARAM lParam) {
    // Every system command is recorded, whether or not the test handles it.
    sysCommands.push_back(nID);
    if (onSysCommand)
        onSysCommand(*this, nID);
    else
        CDialog::OnSysCommand(nID, lParam);
}

void CTestDialog::OnDestroy() {
    ++destroyMessages;
    CDialog::OnDestroy();
}

// --- The test's own template: three view areas of neighbouring widths -------------

namespace {

// The three views differ by one dialog unit in width, so their pixel widths differ. The graphics
// test picks one whose width is not a multiple of 4.
const DialogItemTemplate kGlItems[] = {
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, 7, 7, 101, 60, IDC_TEST_VIEW_A, "Static", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, 7, 72, 102, 60, IDC_TEST_VIEW_B, "Static", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, 7, 137, 103, 60, IDC_TEST_VIEW_C, "Static", "", 0},
    {0, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 7, 50, 14, IDOK, "Button", "OK", 0},
};

const DialogTemplate kGlTemplate = {
    IDD_TEST_GL,
    TRUE,
    0,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    0,
    0,
    180,
    205,
    nullptr,
    nullptr,
    "GL Test",
    8,
    0,
    0,
    1,
    "MS Sans Serif",
    kGlItems,
    std::size(kGlItems),
};

const DialogTemplate* const kTestDialogs[] = {&kGlTemplate};

}  // namespace

const ResourceTable& TestResources() {
    // Holds the single GL test template; the other tables are empty.
    static const ResourceTable table = {kTestDialogs, 1, nullptr, 0, nullptr, 0, nullptr};
    return table;
}
