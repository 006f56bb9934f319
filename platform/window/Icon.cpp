/*
 * Loads icon images from the program's ICO resources into handles, keeps the big and small icon
 * each window was given, and draws an icon into a device context. LoadIconResource decodes a
 * resource once and caches its handle by id. IconImage, IconPixmap and IconSet read that handle's
 * images back, either at one size or as a set. One mutex guards the id cache and the per-window
 * pairs, and ForgetWindowIcons drops a window's pair.
 */
#include "platform/window/detail/Icon.h"

#include <QBuffer>
#include <QImageReader>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/DialogTemplate.h"
#include "platform/base/HandleTable.h"
#include "platform/window/Wnd.h"
#include "platform/window/detail/DeviceContext.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

struct IconRecord {
    std::vector<QImage> images;  // every image of the ICO file
};

// Icons by handle, each resource loaded once; and the big and small icon
// that each window shows.
struct IconTable {
    HandleTable<HICON, IconRecord> icons;
    std::mutex mutex;
    std::map<UINT, HICON> byId;
    std::map<HWND, std::pair<HICON, HICON>> ofWindow;  // big, small
};

IconTable& Icons() {
    static IconTable table;
    return table;
}

std::shared_ptr<IconRecord> FindIcon(HICON icon) { return Icons().icons.Find(icon); }

std::vector<QImage> ReadIcoImages(const IconResource& resource) {
    std::vector<QImage> images;
    // fromRawData wraps the resource's bytes without copying them, which holds because they are
    // read only within this call.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.bytes), static_cast<qsizetype>(resource.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // A reader that reports no count still gets one read, so a single-image file is not lost.
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

}  // namespace

HICON LoadIconResource(UINT id) {
    IconTable& table = Icons();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.byId.find(id);
        if (it != table.byId.end()) return it->second;
    }
    const IconResource* resource = AfxFindIconResource(id);
    if (!resource) return nullptr;
    auto record = std::make_shared<IconRecord>();
    record->images = ReadIcoImages(*resource);
    if (record->images.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(table.mutex);
    // Checked again under the lock: two threads that both missed the cache decode the same
    // resource, and only the first to get here adds a handle, so an id keeps one handle.
    auto it = table.byId.find(id);
    if (it != table.byId.end()) return it->second;
    HICON icon = table.icons.Add(std::move(record));
    table.byId[id] = icon;
    return icon;
}

QImage IconImage(HICON icon, int size) {
    std::shared_ptr<IconRecord> record = FindIcon(icon);
    if (!record) return QImage();
    const QImage* best = nullptr;
    for (const QImage& image : record->images) {
        if (image.width() == size && image.height() == size) return image;
        // Otherwise the image whose width is nearest wins, and the first wins a tie: with images
        // of 16, 32 and 48 and a size of 24, both 16 and 32 are 8 away, so 16 is kept and scaled
        // up to 24 by 24.
        if (!best || std::abs(image.width() - size) < std::abs(best->width() - size)) best = &image;
    }
    return best ? best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QImage();
}

QPixmap IconPixmap(HICON icon, int size) {
    const QImage image = IconImage(icon, size);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon IconSet(HICON big, HICON small) {
    QIcon set;
    for (HICON icon : {big, small})
        if (std::shared_ptr<IconRecord> record = FindIcon(icon))
            for (const QImage& image : record->images) set.addPixmap(QPixmap::fromImage(image));
    return set;
}

HICON SetWindowIcon(HWND hwnd, IconSize size, HICON icon) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> lock(table.mutex);
    // operator[] makes a pair of null handles for a window not yet seen, so the first call for a
    // window returns nullptr as the previous icon.
    auto& [big, small] = table.ofWindow[hwnd];
    HICON& slot = size == IconSize::Big ? big : small;
    const HICON previous = slot;
    slot = icon;
    return previous;
}

HICON WindowIcon(HWND hwnd, IconSize size) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.ofWindow.find(hwnd);
    if (it == table.ofWindow.end()) return nullptr;
    return size == IconSize::Big ? it->second.first : it->second.second;
}

void ForgetWindowIcons(HWND hwnd) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.ofWindow.erase(hwnd);
}

}  // namespace mirelo

HICON LoadIcon(HINSTANCE, UINT id) { return mirelo::LoadIconResource(id); }

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    std::shared_ptr<mirelo::DeviceContext> dc = mirelo::FindDC(hDC);
    const QImage image = mirelo::IconImage(hIcon, ::GetSystemMetrics(SM_CXICON));
    if (!dc || !dc->painter || image.isNull()) return FALSE;
    // x and y are device pixels while the painter works in logical units: at ratio 2, a 32-pixel
    // icon at (40, 40) fills 16 by 16 units at (20, 20), one image pixel per device pixel.
    const qreal ratio = dc->painter->device() ? dc->painter->device()->devicePixelRatioF() : 1.0;
    dc->painter->drawImage(QRectF(x / ratio, y / ratio, image.width() / ratio, image.height() / ratio), image);
    return TRUE;
}
