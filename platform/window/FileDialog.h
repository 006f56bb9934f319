#pragma once

// The desktop's dialog for choosing a file to open or a name to save under.

#include <string>
#include <vector>

#include "platform/window/Wnd.h"

// What the dialog is set up with; the program may change it before DoModal.
struct OPENFILENAME {
    DWORD Flags = 0;                    // OFN_*
    LPCTSTR lpstrTitle = nullptr;       // nullptr: "Open" or "Save As"
    LPCTSTR lpstrInitialDir = nullptr;  // nullptr: the current folder
};

class CFileDialog {
public:
    // The filter lists pairs of a name and its patterns, each part ended by
    // '|' and the whole by another: "Light fields (*.lf)|*.lf|All files (*)|*||";
    // several patterns of one pair are separated by ';'. The first pair is
    // chosen at the start.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY, LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // Runs the dialog modally over its parent (else the application's main
    // window): IDOK once a file is chosen, IDCANCEL otherwise. An open
    // dialog also takes a folder: one chosen in its list and opened with the
    // Open button, or a folder's path typed with Enter. A save dialog adds
    // the default extension to a name without one, and with
    // OFN_OVERWRITEPROMPT asks before it takes a file that exists.
    virtual INT_PTR DoModal();

    CString GetPathName() const { return m_strPathName; }  // the whole path chosen (the first of several)
    // Every path chosen: several with OFN_ALLOWMULTISELECT, in the order shown.
    const std::vector<std::string>& GetPathNames() const { return m_pathNames; }
    CString GetFileName() const;  // its last part

    OPENFILENAME m_ofn;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strFilter;
    CWnd* m_pParentWnd;
    CString m_strPathName;
    std::vector<std::string> m_pathNames;
};
