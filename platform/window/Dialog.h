#pragma once

// Modal dialogs built from the program's dialog templates.

#include "platform/window/Wnd.h"

// Data exchange between controls and members; the layer binds nothing, so
// this only marks the direction.
class CDataExchange {
public:
    BOOL m_bSaveAndValidate = FALSE;
    CWnd* m_pDlgWnd = nullptr;
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally:
    //  1. creates the window and its controls from the template;
    //  2. sends WM_CREATE (OnCreate); -1 ends here with -1;
    //  3. disables the owner and calls OnInitDialog, before the window is shown;
    //  4. centres the dialog: on the screen's work area with no owner, over the owner otherwise;
    //  5. shows it, with the focus on the first tab-stop control (when OnInitDialog gave TRUE);
    //  6. runs a modal loop until EndDialog;
    //  7. hides it, re-enables the owner and activates it if the dialog was active;
    //  8. calls the virtual DestroyWindow (the base delivers WM_DESTROY to OnDestroy);
    //  9. returns the end code (-1 when the template is unknown).
    // The owner is the parent given, else the application's main window.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp = 0;  // the template number: the help context of the dialog
    UINT GetTemplateId() const { return m_nIDTemplate; }

    BOOL OnCmdMsg(UINT nID) override;  // the dialog's own map, then the application's

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    struct ModalState;
    ModalState* m_pModal = nullptr;
    friend struct DialogAccess;
};
