/*
 * Runs dialogs built from templates modally, on a nested Qt event loop. DoModal builds the window
 * with CreateDialogWindow, sends WM_CREATE, disables the owner, calls OnInitDialog, then shows the
 * dialog and loops until it ends. It then restores the owner and destroys the window. A ModalState
 * on DoModal's stack is shared through m_pModal. EndDialog stores the code in it and exits the
 * loop, and window teardown ends the loop with -1 through EndModalLoopOfWindow and DialogAccess.
 */
#include "platform/window/Dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QWindow>

#include "platform/window/App.h"
#include "platform/window/detail/DialogWindow.h"
#include "platform/window/detail/WindowRecord.h"

// loop stays null until step 6 starts the loop, so an EndDialog that comes earlier only marks the
// run ended. result stays -1 unless EndDialog sets it.
struct CDialog::ModalState {
    QEventLoop* loop = nullptr;
    bool ended = false;
    int result = -1;
};

// Lets the window teardown end a modal loop whose window has gone.
struct DialogAccess {
    static void WindowGone(CDialog& dialog) {
        // This acts only during a modal run that has not ended yet. DoModal then returns -1.
        if (dialog.m_pModal && !dialog.m_pModal->ended) dialog.EndDialog(-1);
    }
};

namespace mirelo {

void EndModalLoopOfWindow(CWnd* wnd) {
    // A window that is not a CDialog is ignored.
    if (auto* dialog = dynamic_cast<CDialog*>(wnd)) DialogAccess::WindowGone(*dialog);
}

namespace {

// Returns null for a handle that has no owned record, a null owner included.
QWidget* WidgetOf(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    return record ? record->widget.data() : nullptr;
}

}  // namespace

}  // namespace mirelo

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialogTemplate = AfxFindDialogTemplate(m_nIDTemplate);
    // Without a template, with a window already attached, or with no QApplication to run the loop,
    // it returns -1 before creating anything.
    if (!dialogTemplate || m_hWnd || !QApplication::instance()) return -1;

    // The owner: the parent given, else the application's main window.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // The main window is used only when it is not this dialog itself.
    if (!owner)
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && app->m_pMainWnd != this)
            owner = app->m_pMainWnd->m_hWnd;
    // An owner handle with no owned record is dropped, so the dialog then centres on the screen.
    if (!mirelo::OwnedRecord(owner)) owner = nullptr;

    // 1. The window and its controls.
    HWND hwnd = mirelo::CreateDialogWindow(*dialogTemplate, owner, this);
    if (!hwnd) return -1;
    QWidget* window = mirelo::WidgetOf(hwnd);

    // 2. WM_CREATE.
    CREATESTRUCT create;
    create.hwndParent = owner;
    create.cx = window->width();
    create.cy = window->height();
    create.x = window->x();
    create.y = window->y();
    create.style = static_cast<LONG>(dialogTemplate->style);
    create.dwExStyle = dialogTemplate->exStyle;
    create.lpszName = dialogTemplate->caption;
    // The owner has not been disabled yet, so failing here leaves nothing to restore.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        CWnd::DestroyWindow();
        return -1;
    }

    // m_pModal points at this stack object only until it is cleared after step 7. An EndDialog
    // after that point only hides the window.
    ModalState state;
    m_pModal = &state;
    // The owner's enabled state is remembered, so an owner that was already disabled stays
    // disabled afterwards.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (owner) ::EnableWindow(owner, FALSE);

    // 3. Initialisation, before the window is shown.
    const BOOL focusFirst = OnInitDialog();

    // 4, 5. Centred, shown, the focus on the first tab stop.
    window = mirelo::WidgetOf(m_hWnd);
    // The lookup is repeated because OnInitDialog may destroy the window or call EndDialog. In
    // either case the dialog is never shown.
    if (window && !state.ended) {
        auto* dialogWidget = dynamic_cast<mirelo::DialogWidget*>(window);
        if (dialogWidget) dialogWidget->CentreOver(mirelo::WidgetOf(owner));
        window->show();
        window->raise();
        window->activateWindow();
        if (dialogWidget && focusFirst)
            if (QWidget* first = dialogWidget->FirstTabStop()) first->setFocus(Qt::TabFocusReason);
    }

    // 6. The modal loop; it also answers messages other threads send here.
    if (window && !state.ended) {
        QEventLoop loop;
        // EndDialog exits this loop through state.loop, which is cleared once the loop returns.
        state.loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        state.loop = nullptr;
    }

    // 7. Hidden; the owner enabled again and, if the dialog was active, activated.
    window = mirelo::WidgetOf(m_hWnd);
    // This is read before hide(), because hiding takes the activation away.
    const bool wasActive = window && window->isActiveWindow();
    if (window) window->hide();
    if (owner && ownerWasEnabled) ::EnableWindow(owner, TRUE);
    if (QWidget* ownerWidget = mirelo::WidgetOf(owner); ownerWidget && wasActive) {
        ownerWidget->window()->raise();
        ownerWidget->window()->activateWindow();
    }
    // m_pModal is cleared before DestroyWindow, so EndModalLoopOfWindow during teardown leaves the
    // stored result alone.
    m_pModal = nullptr;

    // 8. The virtual DestroyWindow; the base delivers WM_DESTROY.
    if (m_hWnd) DestroyWindow();
    // Deferred deletions queued during teardown are run before DoModal returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 9. The end code.
    return state.result;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    // TRUE asks DoModal to put the focus on the first tab-stop control.
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// It always gives TRUE, and the base DoDataExchange does nothing, so OnOK always ends the dialog
// unless it is overridden.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx;
    dx.m_bSaveAndValidate = bSaveAndValidate;
    dx.m_pDlgWnd = this;
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    // In a modal run the window stays until DoModal hides and destroys it. Outside one, the window
    // is only hidden.
    if (m_pModal) {
        m_pModal->result = nResult;
        m_pModal->ended = true;
        if (m_pModal->loop) m_pModal->loop->exit(0);
        return;
    }
    if (QWidget* window = mirelo::WidgetOf(m_hWnd)) window->hide();
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT nID) {
    if (CWnd::OnCmdMsg(nID)) return TRUE;
    // Commands the dialog does not treat go to the application (ID_HELP).
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID);
}
