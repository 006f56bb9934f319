#include "app/LoadingDlg.h"

#include <string>

#include "app/LoadThread.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 50;
constexpr int kBarSteps = 1000;

// The last part of a path, the folder's name for a folder.
std::string ShownName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CLoadingDlg::CLoadingDlg(CLoadThread& load, CWnd* pParent) : CDialog(IDD_LOADING, pParent), m_load(load) {}

BEGIN_MESSAGE_MAP(CLoadingDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CLoadingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::string text = "Loading " + ShownName(m_load.m_strPath.str()) + "\u2026";
    GetDlgItem(IDC_LOADING_TEXT)->SetWindowText(text.c_str());
    GetDlgItem(IDC_LOADING_PROGRESS)->SendMessage(PBM_SETRANGE32, 0, kBarSteps);
    ShowProgress();
    // The load may have ended while the window was made.
    if (WaitForSingleObject(m_load.m_hThread, 0) == WAIT_OBJECT_0) {
        EndDialog(IDOK);
        return TRUE;
    }
    SetTimer(kPollTimer, kPollMilliseconds);
    return TRUE;
}

void CLoadingDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPollTimer) return;
    if (WaitForSingleObject(m_load.m_hThread, 0) == WAIT_OBJECT_0) {
        KillTimer(kPollTimer);
        EndDialog(IDOK);
        return;
    }
    ShowProgress();
}

void CLoadingDlg::OnCancel() {
    // The load stops at its next step; the caller waits for it to end.
    m_load.m_progress.cancel = true;
    KillTimer(kPollTimer);
    CDialog::OnCancel();
}

void CLoadingDlg::ShowProgress() {
    const long long total = m_load.m_progress.total.load();
    const long long done = m_load.m_progress.done.load();
    const int pos = total > 0 ? static_cast<int>(done * kBarSteps / total) : 0;
    GetDlgItem(IDC_LOADING_PROGRESS)->SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}
