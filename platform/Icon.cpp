/*
 * Loads icons from the program's resources, decodes them with Qt's ICO reader into ARGB32 images,
 * and hands out handles. A process-wide table maps each resource id to its handle and each handle
 * to its images. Records are never erased, so a handle from LoadIconResource stays valid for the
 * life of the process. IconImage picks an image by size, and DrawIcon draws it through a paint
 * DC's painter.
 */
#include "platform/Icon.h"

#include <QBuffer>
#include <QImageReader>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DeviceContext.h"
#include "platform/DialogTemplate.h"
#include "platform/Wnd.h"

namespace mirelo {

namespace {

struct IconRecord {
    std::vector<QImage> images;  // every image of the ICO file
};

// The handle counter starts at 0x100 and steps by 0x10 before each use, so the first icon is
// 0x110. byId makes one id always return one handle.
struct IconTable {
    std::mutex mutex;
    std::map<UINT, HICON> byId;
    std::map<HICON, std::unique_ptr<IconRecord>> records;
    std::uintptr_t next = 0x100;
};

IconTable& Icons() {
    static IconTable table;
    return table;
}

// The pointer outlives the lock because no record is ever erased from this table.
const IconRecord* FindIcon(HICON icon) {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.records.find(icon);
    return it == table.records.end() ? nullptr : it->second.get();
}

// fromRawData does not copy, so the resource bytes must stay alive while the reader runs, which
// holds within this call. A count of 0 or less still tries one read. Images that fail to decode
// are skipped, and the result is empty if none decode.
std::vector<QImage> ReadIcoImages(const IconResource& resource) {
    std::vector<QImage> images;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.bytes), static_cast<qsizetype>(resource.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

}  // namespace

// The lookup runs under the lock and the decoding runs without it. The id is then checked again,
// in case another thread loaded it meanwhile; that thread's handle is returned and this record is
// dropped. A failure is not cached, so a later call tries again.
HICON LoadIconResource(UINT id) {
    IconTable& table = Icons();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.byId.find(id);
        if (it != table.byId.end()) return it->second;
    }
    const IconResource* resource = AfxFindIconResource(id);
    if (!resource) return nullptr;
    auto record = std::make_unique<IconRecord>();
    record->images = ReadIcoImages(*resource);
    if (record->images.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.byId.find(id);
    if (it != table.byId.end()) return it->second;
    table.next += 0x10;
    HICON icon = reinterpret_cast<HICON>(table.next);
    table.records[icon] = std::move(record);
    table.byId[id] = icon;
    return icon;
}

// An exact size is returned unscaled. Otherwise the image of nearest width wins, the first one on
// a tie, and it is scaled to size by size. Example: images 16 and 48 with size 32 tie at 16, so
// the 16 is scaled up to 32.
QImage IconImage(HICON icon, int size) {
    const IconRecord* record = FindIcon(icon);
    if (!record) return QImage();
    const QImage* best = nullptr;
    for (const QImage& image : record->images) {
        if (image.width() == size && image.height() == size) return image;
        if (!best || std::abs(image.width() - size) < std::abs(best->width() - size)) best = &image;
    }
    return best ? best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QImage();
}

QPixmap IconPixmap(HICON icon, int size) {
    const QImage image = IconImage(icon, size);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// Null or unknown handles add nothing, so the set may be empty.
QIcon IconSet(HICON big, HICON small) {
    QIcon set;
    for (HICON icon : {big, small})
        if (const IconRecord* record = FindIcon(icon))
            for (const QImage& image : record->images) set.addPixmap(QPixmap::fromImage(image));
    return set;
}

}  // namespace mirelo

HICON LoadIcon(HINSTANCE, UINT id) { return mirelo::LoadIconResource(id); }

// The size comes from SM_CXICON. The position and size are in device pixels and are divided by the
// painter's device pixel ratio; with ratio 2, x 64 becomes 32.
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    std::shared_ptr<mirelo::DeviceContext> dc = mirelo::FindDC(hDC);
    const QImage image = mirelo::IconImage(hIcon, ::GetSystemMetrics(SM_CXICON));
    if (!dc || !dc->painter || image.isNull()) return FALSE;
    const qreal ratio = dc->painter->device() ? dc->painter->device()->devicePixelRatioF() : 1.0;
    dc->painter->drawImage(QRectF(x / ratio, y / ratio, image.width() / ratio, image.height() / ratio), image);
    return TRUE;
}
