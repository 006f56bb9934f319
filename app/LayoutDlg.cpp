/*
 * Runs the layout window. On opening it fills in the importer's guess, enabling the grid choice
 * only for a folder or several files, and the mosaic, lenslet and pitch controls only for one
 * image. On OK the numbers typed are made into the text of a --lenslet, --mosaic or --grid option
 * and read by ReadImportOption into a copy of the source's options, so they meet the same checks
 * as on a command line; m_options changes only when that read succeeds.
 */
#include "app/LayoutDlg.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "import/ImportArguments.h"
#include "import/LayoutGuess.h"

namespace {

// The last part of a path, the folder's name for a folder.
std::string ShownName(const std::string& path) {
    std::filesystem::path p(path);
    // A path ending in a separator has an empty filename, so its parent gives the folder's name;
    // when even that is empty, the whole path is shown.
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().empty() ? path : p.filename().string();
}

// A count of zero or less means the guess has no number, so the box is left empty rather than
// showing 0.
std::string NumberText(std::int32_t n) { return n > 0 ? std::to_string(n) : std::string(); }

}  // namespace

CLayoutDlg::CLayoutDlg(const LightFieldSource& source, const std::string& shownPath, CWnd* pParent)
    : CDialog(IDD_LAYOUT, pParent), m_options(source.options), m_source(source), m_strShownPath(shownPath) {
    std::error_code ignored;
    // at throws when there are no paths; an error from is_directory is ignored and counts as not a
    // folder.
    m_bFolder = source.paths.size() > 1 || std::filesystem::is_directory(source.paths.at(0), ignored);
}

BOOL CLayoutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::string text = "How are the views of " + ShownName(m_strShownPath) + " laid out?";
    GetDlgItem(IDC_LAYOUT_TEXT)->SetWindowText(text.c_str());

    // A folder's views are files on a grid; an image's, a mosaic or a lenslet image.
    std::vector<std::string> names;  // of several files, in their one folder
    if (m_source.paths.size() > 1)
        for (const std::string& path : m_source.paths) names.push_back(std::filesystem::path(path).filename().string());
    // One path is guessed from itself; several files from the shown path together with their file
    // names.
    const LayoutGuess guess = GuessLayout(names.empty() ? m_source.paths[0] : m_strShownPath, names);
    GetDlgItem(IDC_LAYOUT_GRID)->EnableWindow(m_bFolder);
    GetDlgItem(IDC_LAYOUT_MOSAIC)->EnableWindow(!m_bFolder);
    GetDlgItem(IDC_LAYOUT_LENSLET)->EnableWindow(!m_bFolder);
    GetDlgItem(IDC_LAYOUT_PITCH)->EnableWindow(!m_bFolder);
    // Any layout other than grid or lenslet checks the mosaic choice.
    const int checked = guess.layout == ImportLayout::Grid      ? IDC_LAYOUT_GRID
                        : guess.layout == ImportLayout::Lenslet ? IDC_LAYOUT_LENSLET
                                                                : IDC_LAYOUT_MOSAIC;
    GetDlgItem(checked)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    GetDlgItem(IDC_LAYOUT_COLUMNS)->SetWindowText(NumberText(guess.columns).c_str());
    GetDlgItem(IDC_LAYOUT_ROWS)->SetWindowText(NumberText(guess.rows).c_str());
    GetDlgItem(IDC_LAYOUT_PITCH)->SetWindowText(NumberText(guess.pitch).c_str());

    // The numbers of the layout guessed take the focus.
    GetDlgItem(checked == IDC_LAYOUT_LENSLET ? IDC_LAYOUT_PITCH : IDC_LAYOUT_COLUMNS)->SetFocus();
    // FALSE tells the dialog framework that the focus was set here and must not be moved to the
    // first control.
    return FALSE;
}

CString CLayoutDlg::ItemText(int nID) const { return GetDlgItem(nID)->GetWindowText(); }

void CLayoutDlg::OnOK() {
    // The numbers are read as the same options on a command line would be.
    ImportOptions options = m_source.options;
    const auto checked = [this](int nID) { return GetDlgItem(nID)->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED; };
    const auto none = [] {};
    try {
        if (checked(IDC_LAYOUT_LENSLET)) {
            const std::string pitch = ItemText(IDC_LAYOUT_PITCH).str();
            ReadImportOption(
                "--lenslet", [&] { return pitch; }, none, options);
            options.layout = ImportLayout::Lenslet;
        } else {
            // Columns and rows are joined as COLUMNSxROWS, so 8 and 5 give "8x5", the text the
            // option then reads.
            const std::string grid = ItemText(IDC_LAYOUT_COLUMNS).str() + "x" + ItemText(IDC_LAYOUT_ROWS).str();
            // With lenslet unchecked, one image is a mosaic and a folder or several files a grid.
            const bool mosaic = !m_bFolder;
            ReadImportOption(
                mosaic ? "--mosaic" : "--grid", [&] { return grid; }, none, options);
            options.layout = mosaic ? ImportLayout::Mosaic : ImportLayout::Grid;
        }
    } catch (const UsageError& e) {
        MessageBox(e.what(), "Layout of the Views", MB_ICONEXCLAMATION);
        return;
    }
    // Only here, with every number read, is the layout stored, so a read that throws leaves the
    // earlier options untouched.
    m_options = options;
    CDialog::OnOK();
}
