#include "app/LightFieldOpening.h"

#include <filesystem>
#include <string>

#include "app/LayoutDlg.h"
#include "app/LoadThread.h"
#include "app/LoadingDlg.h"
#include "lightfield/LightField.h"

namespace {

// How long a load may take before the loading window shows.
constexpr DWORD kQuietMilliseconds = 500;

// What the loading and layout windows name: the path, or the folder of
// several views.
std::string ShownPath(const LightFieldSource& source) {
    if (source.paths.size() == 1) return source.paths[0];
    const std::string folder = std::filesystem::path(source.paths[0]).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

LightFieldOpened LoadShowingProgress(const LightFieldSource& source, CWnd* pParent, bool& layoutUnknown) {
    CLoadThread load;
    load.m_source = source;
    load.m_strPath = ShownPath(source);
    if (!load.CreateThread()) {
        // No thread to be had: load here, with nothing to show meanwhile.
        load.InitInstance();
    } else if (WaitForSingleObject(load.m_hThread, kQuietMilliseconds) == WAIT_TIMEOUT) {
        CLoadingDlg dlg(load, pParent);
        dlg.DoModal();
    }
    // After a cancel the load stops at its next step.
    WaitForSingleObject(load.m_hThread, INFINITE);

    LightFieldOpened opened;
    opened.cancelled = load.m_progress.Cancelled();
    if (opened.cancelled) return opened;  // its samples go with the load thread object
    opened.lightField = std::move(load.m_pLightField);
    opened.error = load.m_strError;
    layoutUnknown = load.m_bLayoutUnknown;
    return opened;
}

}  // namespace

LightFieldOpened OpenLightFieldAskingLayout(LightFieldSource source, CWnd* pParent) {
    bool layoutUnknown = false;
    LightFieldOpened opened = LoadShowingProgress(source, pParent, layoutUnknown);
    if (!layoutUnknown) return opened;

    // Asked once: the layout given either opens or fails for a reason of its own.
    CLayoutDlg dlg(source, ShownPath(source), pParent);
    if (dlg.DoModal() != IDOK) {
        LightFieldOpened cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    source.options = dlg.m_options;
    return LoadShowingProgress(source, pParent, layoutUnknown);
}
