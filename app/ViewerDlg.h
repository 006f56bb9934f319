#pragma once

#include "platform/Platform.h"
#include "res/resource.h"

class CLightField;
class CRedrawThread;

// The main window: a fixed-size dialog with the view area on the left and
// the controls on the right. It owns the light field and the render thread,
// which reads the controls by itself and draws the view area; the dialog
// reacts to no control.
class CViewerDlg : public CDialog {
public:
    explicit CViewerDlg(CWnd* pParent = nullptr);
    ~CViewerDlg() override;

    // Gives a window's device context the double-buffered OpenGL format the
    // view needs. Uses no state of the dialog.
    static void SetupPixelFormat(HDC hDC);

    BOOL DestroyWindow() override;

    CString m_strLightFieldPath;     // set by start-up before DoModal; empty for none
    HDC m_hDC;                       // the view area's device context, lent to the render thread
    HICON m_hIcon;                   // the application icon, shared: never destroyed
    CLightField* m_pLightField;      // owned; read-only to the render thread
    CRedrawThread* m_pRedrawThread;  // owned; null when it is not running

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void SetupSlider(int nID, int nMin, int nMax, int nPos, int nTicFreq);
    void StartRedrawThread();
};
