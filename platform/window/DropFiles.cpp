// Files dropped from the desktop: which windows take them, and the handle
// that WM_DROPFILES carries.

#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/HandleTable.h"
#include "platform/window/Input.h"
#include "platform/window/detail/Input.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

struct DroppedFiles {
    std::vector<std::string> paths;
};

// One table for the whole program, made on first use. A handle lives in it from SendDroppedFiles
// until DragFinish or the end of that send, whichever removes it first.
HandleTable<HDROP, DroppedFiles>& Drops() {
    static HandleTable<HDROP, DroppedFiles> drops;
    return drops;
}

}  // namespace

bool AcceptsDroppedFiles(HWND hwnd) {
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    return record && record->widget && record->widget->acceptDrops();
}

void SendDroppedFiles(HWND hwnd, const std::vector<std::string>& paths) {
    // An empty list or a window that does not accept drops sends nothing, so a handler never sees
    // a drop with no files.
    if (paths.empty() || !AcceptsDroppedFiles(hwnd)) return;
    auto drop = std::make_shared<DroppedFiles>();
    drop->paths = paths;
    const HDROP hDrop = Drops().Add(std::move(drop));
    ::SendMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
    // The handler may have finished with it already.
    Drops().Remove(hDrop);
}

}  // namespace mirelo

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    std::shared_ptr<mirelo::WindowRecord> record = mirelo::OwnedRecord(hWnd);
    if (record && record->widget) record->widget->setAcceptDrops(fAccept != FALSE);
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch) {
    std::shared_ptr<mirelo::DroppedFiles> drop = mirelo::Drops().Find(hDrop);
    if (!drop) return 0;
    // 0xFFFFFFFF asks for the count rather than a path: with three paths it returns 3 and copies
    // nothing.
    if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(drop->paths.size());
    if (iFile >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[iFile];
    if (lpszFile && cch > 0) {
        // One byte is kept for the NUL: a 10-byte path into cch 8 copies 7 bytes and still returns
        // 10, so the caller can tell it was cut.
        const std::size_t n = std::min<std::size_t>(path.size(), cch - 1);
        std::memcpy(lpszFile, path.data(), n);
        lpszFile[n] = '\0';
    }
    return static_cast<UINT>(path.size());
}

void DragFinish(HDROP hDrop) { mirelo::Drops().Remove(hDrop); }

void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

// The default handling runs first, then the drop's handle is released.
void CWnd::OnDropFiles(HDROP hDropInfo) {
    Default();
    ::DragFinish(hDropInfo);
}
