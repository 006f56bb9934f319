#include "app/LightFieldOpening.h"

#include <string>

#include "app/LoadThread.h"
#include "app/LoadingDlg.h"
#include "lightfield/LightField.h"

namespace {

// How long a load may take before the loading window shows.
constexpr DWORD kQuietMilliseconds = 500;

}  // namespace

CLightField* LoadLightFieldShowingProgress(const CString& path, CWnd* pParent) {
    CLoadThread load;
    load.m_strPath = path;
    if (!load.CreateThread()) {
        // No thread to be had: load here, with nothing to show meanwhile.
        load.InitInstance();
    } else if (WaitForSingleObject(load.m_hThread, kQuietMilliseconds) == WAIT_TIMEOUT) {
        CLoadingDlg dlg(load, pParent);
        dlg.DoModal();
    }
    // After a cancel the load stops at its next step.
    WaitForSingleObject(load.m_hThread, INFINITE);

    CLightField* pLightField = load.m_pLightField;
    load.m_pLightField = nullptr;
    if (load.m_progress.Cancelled()) {
        delete pLightField;
        return nullptr;
    }
    return pLightField;
}
