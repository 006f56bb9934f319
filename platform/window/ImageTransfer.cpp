// Images leaving the program, through Qt's image library and clipboard.

#include "platform/window/ImageTransfer.h"

#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace mirelo {

namespace {

// The image as Qt's, whose rows are padded: copied row by row. Null when
// there is no memory for it.
QImage ToQImage(const BYTE* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return image;
    // The row and offset arithmetic is done in size_t so that large images do not wrap int. Qt's
    // rows may be longer than this packed row, so each row is copied on its own.
    const std::size_t row = std::size_t(3) * std::size_t(width);
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), pixels + std::size_t(y) * row, row);
    return image;
}

}  // namespace

}  // namespace mirelo

BOOL EncodePng(const BYTE* pixels, int width, int height, const std::vector<std::pair<std::string, std::string>>& texts,
               std::string& png, std::string& error) {
    // Rejected before any copy, because ToQImage reads height rows of 3 x width bytes from pixels.
    if (pixels == nullptr || width <= 0 || height <= 0) {
        error = "there is no image";
        return FALSE;
    }
    QImage image = mirelo::ToQImage(pixels, width, height);
    if (image.isNull()) {
        error = "not enough memory for the image";
        return FALSE;
    }
    // Each pair becomes a text entry of the image, which the PNG writer stores as a text chunk.
    for (const auto& [key, value] : texts)
        image.setText(QString::fromUtf8(key.c_str()), QString::fromUtf8(value.c_str()));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // On failure the writer's own message goes back as the reason, and png is left as it was; png
    // is assigned only on success.
    if (!writer.write(image)) {
        error = writer.errorString().toStdString();
        return FALSE;
    }
    png.assign(encoded.constData(), std::size_t(encoded.size()));
    return TRUE;
}

BOOL SetClipboardImage(const BYTE* pixels, int width, int height) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || pixels == nullptr || width <= 0 || height <= 0) return FALSE;
    // ToQImage's image owns its own copy of the pixels, so the caller may free pixels once this
    // returns.
    const QImage image = mirelo::ToQImage(pixels, width, height);
    if (image.isNull()) return FALSE;
    clipboard->setImage(image);
    return TRUE;
}
