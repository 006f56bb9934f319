// The file dialog: Qt's own file dialog, which also lets an open dialog
// choose a folder.

#include "platform/window/FileDialog.h"

#include <filesystem>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/window/App.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

// Qt's name filters from the pairs of a filter: "Name (*.a *.b)" each.
QStringList NameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (name.isEmpty() || patterns.isEmpty()) break;
        // The name's own "(...)" goes: Qt reads the patterns from the end.
        if (name.endsWith(')') && name.contains('(')) name = name.left(name.lastIndexOf('(')).trimmed();
        QStringList list = patterns.split(';', Qt::SkipEmptyParts);
        for (QString& p : list) p = p.trimmed();
        filters << name + " (" + list.join(' ') + ")";
    }
    return filters;
}

// An open dialog that takes a folder too. Qt's own dialog opens a chosen
// folder to show what it holds; this one returns it instead, so that a
// folder of views opens as a whole. Double-clicking a folder still enters it.
class OpenFileOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList chosen;

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == QFileDialog::AcceptOpen && files.size() == 1 && QFileInfo(files[0]).isDir()) {
            chosen = files;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        if (result() == QDialog::Accepted) chosen = selectedFiles();
    }
};

QWidget* ParentWidget(CWnd* parent) {
    if (!parent)
        if (CWinApp* app = AfxGetApp()) parent = app->m_pMainWnd;
    std::shared_ptr<WindowRecord> record = OwnedRecord(parent ? parent->m_hWnd : nullptr);
    return record && record->widget ? record->widget->window() : nullptr;
}

}  // namespace

}  // namespace mirelo

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt),
      m_strFileName(lpszFileName),
      m_strFilter(lpszFilter),
      m_pParentWnd(pParentWnd) {
    m_ofn.Flags = dwFlags;
}

CString CFileDialog::GetFileName() const {
    // By the path's bytes: no conversion to lose a name that is not valid UTF-8.
    return CString(std::filesystem::path(m_strPathName.GetString()).filename().string());
}

INT_PTR CFileDialog::DoModal() {
    if (!QApplication::instance()) return IDCANCEL;
    QWidget* parent = mirelo::ParentWidget(m_pParentWnd);
    const char* title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? "Open" : "Save As");

    mirelo::OpenFileOrFolderDialog dialog(parent, QString::fromUtf8(title));
    // Qt's own dialog on every desktop: the one that can return a folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    const bool several = m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    dialog.setFileMode(several             ? QFileDialog::ExistingFiles
                       : m_bOpenFileDialog ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
    // A save dialog asks before it names a file that exists only when told to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    // Paths go through the file name encoding, as Qt's own do; the texts are UTF-8.
    if (m_ofn.lpstrInitialDir) dialog.setDirectory(QFile::decodeName(m_ofn.lpstrInitialDir));
    if (!m_strDefExt.IsEmpty()) dialog.setDefaultSuffix(QString::fromUtf8(m_strDefExt.GetString()));
    const QStringList filters = mirelo::NameFilters(QString::fromUtf8(m_strFilter.GetString()));
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!m_strFileName.IsEmpty()) dialog.selectFile(QFile::decodeName(m_strFileName.GetString()));

    // The dialog's loop answers what other threads send meanwhile, as any
    // modal loop does.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty()) return IDCANCEL;
    m_pathNames.clear();
    for (const QString& path : dialog.chosen) m_pathNames.push_back(QFile::encodeName(path).toStdString());
    m_strPathName = m_pathNames[0];
    return IDOK;
}
