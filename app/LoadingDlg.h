#pragma once

#include "platform/Platform.h"
#include "res/resource.h"

class CLoadThread;

// The loading window: "Loading NAME..." with a bar for how far the load has
// come. It ends with IDOK once the load thread has ended, and with IDCANCEL
// on Cancel or Escape, having asked the load to stop.
class CLoadingDlg : public CDialog {
public:
    CLoadingDlg(CLoadThread& load, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    void ShowProgress();
    CLoadThread& m_load;
};
