#include "platform/window/App.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/thread/ThreadQueue.h"
#include "platform/window/Dialog.h"
#include "platform/window/detail/RasterThreadPool.h"
#include "platform/window/detail/WindowRecord.h"

namespace {

CWinApp* g_app = nullptr;

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The program writes no log: Qt's own messages stay off the terminal unless
// MIRELO_QT_MESSAGES is set (to anything but 0). Fatal ones always show.
bool g_starting = false;  // while the window system is being set up

void QuietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // While starting, the platform plugin's warnings say why the display
    // could not be had.
    const bool fromPlatform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    const bool show = type == QtFatalMsg || (g_starting && fromPlatform && type != QtDebugMsg && type != QtInfoMsg);
    if (!show) return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    // A display that cannot be reached is an outcome to report, not a crash.
    if (type == QtFatalMsg && g_starting) std::_Exit(1);
}

void InstallMessageFilter() {
    const char* wanted = std::getenv("MIRELO_QT_MESSAGES");
    if (!wanted || std::strcmp(wanted, "0") == 0) qInstallMessageHandler(QuietMessageHandler);
}

// The dialog that has the focus: the active window's, else the innermost
// dialog that is open.
UINT FocusedTemplateId() {
    mirelo::WindowRegistry& registry = mirelo::WindowRegistry::Instance();
    if (HWND active = registry.FromWidget(QApplication::activeWindow()))
        if (auto record = mirelo::OwnedRecord(active); record && record->templateId) return record->templateId;
    if (HWND focus = ::GetFocus()) {
        for (HWND h = focus; h; h = ::GetParent(h))
            if (auto record = mirelo::OwnedRecord(h); record && record->templateId) return record->templateId;
    }
    if (g_app && g_app->m_pMainWnd)
        if (auto* dialog = dynamic_cast<CDialog*>(g_app->m_pMainWnd)) return dialog->GetTemplateId();
    return 0;
}

// Qt reads the desktop's scale factor, and a factor of the user's own, when
// it starts: the application's factor multiplies the latter.
void ApplyWindowScale(double scale) {
    if (!(scale > 0.0) || scale == 1.0) return;
    double user = 1.0;
    bool ok = false;
    const double given = qgetenv("QT_SCALE_FACTOR").toDouble(&ok);
    if (ok && given > 0.0) user = given;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(user * scale, 'g', 17));
}

}  // namespace

// --- The command line --------------------------------------------------------

bool AfxIsOptionArgument(const std::string& arg) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
    // Paths are plain even when they start like an option: an existing file,
    // or an argument with a second '/' (an absolute path such as /tmp/a.lf).
    if (std::count(arg.begin(), arg.end(), '/') >= 2) return false;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(arg), error)) return false;
    return true;
}

void AfxParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info) {
    bool optionsEnded = false;  // after "--", every argument is plain
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool last = i + 1 == args.size();
        if (!optionsEnded && args[i] == "--")
            optionsEnded = true;
        else if (!optionsEnded && AfxIsOptionArgument(args[i]))
            info.ParseParam(args[i].c_str() + 1, TRUE, last ? TRUE : FALSE);
        else
            info.ParseParam(args[i].c_str(), FALSE, last ? TRUE : FALSE);
    }
}

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
    if (!bFlag) {
        if (m_strFileName.IsEmpty()) m_strFileName = pszParam;
        return;
    }
    // The standard options are recognised; none of them changes what the
    // program does.
    if (std::strcmp(pszParam, "pt") == 0 || std::strcmp(pszParam, "p") == 0 || std::strcmp(pszParam, "dde") == 0)
        return;
    if (EqualsNoCase(pszParam, "Unregister") || EqualsNoCase(pszParam, "Unregserver"))
        m_bUnregister = TRUE;
    else if (EqualsNoCase(pszParam, "Embedding"))
        m_bRunEmbedded = TRUE;
    else if (EqualsNoCase(pszParam, "Automation"))
        m_bRunAutomated = TRUE;
}

// --- The application ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) {
    if (lpszAppName) m_appName = lpszAppName;
    m_pszAppName = m_appName.c_str();
    m_bAutoDelete = FALSE;
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCommandLine(std::vector<std::string> args, const std::string& exePath) {
    m_args = std::move(args);
    const std::filesystem::path exe(exePath);
    m_exeName = exe.stem().string();
    if (m_appName.empty()) m_appName = m_exeName;
    std::filesystem::path help = exe;
    help.replace_extension(".HLP");
    m_helpPath = help.string();
    m_pszAppName = m_appName.c_str();
    m_pszExeName = m_exeName.c_str();
    m_pszHelpFilePath = m_helpPath.c_str();
}

BOOL CWinApp::AnswerCommandLine(const std::vector<std::string>&, int&) { return FALSE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    if (QApplication::instance()) QApplication::exec();
    return ExitInstance();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { AfxParseCommandLine(m_args, rCmdInfo); }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIcon(m_hInstance, nIDResource); }

void CWinApp::OnHelp() { WinHelp(HID_BASE_RESOURCE + FocusedTemplateId(), HELP_CONTEXT); }

void CWinApp::WinHelp(DWORD_PTR, UINT) {
    // No viewer for the old help format exists here: the desktop's handler
    // for the file gets it, and the context cannot be passed on.
    std::error_code error;
    const bool exists = m_pszHelpFilePath && std::filesystem::is_regular_file(m_pszHelpFilePath, error);
    if (exists && QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(m_pszHelpFilePath)))) return;
    AfxMessageBox("Failed to launch help.", MB_ICONEXCLAMATION);
}

CWinApp* AfxGetApp() { return g_app; }
void AfxEnableControlContainer() {}
void Enable3dControlsStatic() {}

namespace {

int ShowMessageBox(QWidget* parent, LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    if (!QApplication::instance()) return 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (nType & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    const char* caption = lpszCaption ? lpszCaption : g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
    QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(lpszText ? lpszText : ""), QMessageBox::Ok,
                    parent);
    // Its loop answers what other threads send meanwhile, as any modal loop does.
    box.exec();
    return IDOK;
}

}  // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType) {
    if (!QApplication::instance()) return 0;
    // Over the window that has the focus, modal to it.
    QWidget* parent = QApplication::activeWindow();
    if (!parent && g_app && g_app->m_pMainWnd && g_app->m_pMainWnd->m_hWnd)
        if (auto record = mirelo::OwnedRecord(g_app->m_pMainWnd->m_hWnd)) parent = record->widget;
    return ShowMessageBox(parent, lpszText, nullptr, nType);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    std::shared_ptr<mirelo::WindowRecord> record = mirelo::OwnedRecord(m_hWnd);
    QWidget* parent = record && record->widget ? record->widget->window() : nullptr;
    return ShowMessageBox(parent, lpszText, lpszCaption, nType);
}

// --- The entry point -----------------------------------------------------------

int AfxWinMain(int argc, char** argv) {
    InstallMessageFilter();
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    // A command line the application answers by itself needs no display.
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    int answered = 0;
    if (app->AnswerCommandLine(given, answered)) return answered;
    ApplyWindowScale(app->m_dWindowScale);

    const std::string programName = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "program";
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: no display to open windows on: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                     programName.c_str());
        return 1;
    }
    // The toolkit sees only the arguments before a "--", so that a file named
    // like one of its options ("-style", "-reverse") after it stays a file.
    int endOfOptions = argc > 0 ? 1 : 0;
    while (endOfOptions < argc && std::strcmp(argv[endOfOptions], "--") != 0) ++endOfOptions;
    static int qtArgc;  // QApplication keeps a reference to it
    qtArgc = endOfOptions;
    g_starting = true;
    QApplication qtApp(qtArgc, argv);
    g_starting = false;
    QApplication::setQuitOnLastWindowClosed(false);
    // The menu entry's name: on Wayland the windows' app id, by which docks
    // and taskbars find the entry's icon and group the windows under it.
    // (On X11 they go by the window class, "mirelo", which the entry names
    // as its StartupWMClass.)
    QGuiApplication::setDesktopFileName(QStringLiteral("org.mirelo.Mirelo"));
    // Before any window paints, and after the toolkit's own threads: the
    // accessibility bridge's starts at its first question.
    QAccessible::isActive();
    if (!mirelo::StartRasterThreadPool()) {
        std::fprintf(stderr,
                     "%s: cannot start a thread to draw windows with: the limit on threads or on memory is reached\n",
                     programName.c_str());
        return 1;
    }

    // The toolkit has taken its own options out of argv; the rest is ours.
    std::vector<std::string> args;
    for (int i = 1; i < qtArgc; ++i) args.emplace_back(argv[i]);
    for (int i = endOfOptions; i < argc; ++i) args.emplace_back(argv[i]);
    app->SetCommandLine(std::move(args), QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());

    const int code = app->InitInstance() ? app->Run() : app->ExitInstance();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mirelo::ThreadQueue::Current()->Close();
    return code;
}
