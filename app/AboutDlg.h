#pragma once

#include "platform/Platform.h"
#include "res/resource.h"

// The About box: the icon, the program's name and version, and OK.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
