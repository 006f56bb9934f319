#pragma once

#include <string>

#include "app/LightFieldSource.h"
#include "platform/Platform.h"
#include "res/resource.h"

// The layout window: asks how the views of a folder (a grid of files) or of
// one image (a mosaic or a lenslet image) are laid out, with the importer's
// best guess filled in. OK with numbers that read ends it with IDOK and
// m_options saying the layout; numbers that do not read are said in a
// message box and the window stays. Cancel or Escape end it with IDCANCEL.
class CLayoutDlg : public CDialog {
public:
    CLayoutDlg(const LightFieldSource& source, const std::string& shownPath, CWnd* pParent = nullptr);

    ImportOptions m_options;  // the source's options with the layout chosen, once it ends with IDOK

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString ItemText(int nID) const;

    const LightFieldSource& m_source;
    std::string m_strShownPath;
    bool m_bFolder;  // a folder, or several files: a grid; else one image
};
