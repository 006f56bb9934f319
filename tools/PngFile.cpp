#include "PngFile.h"

#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include "lightfield/SafeFileWriter.h"

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    // Qt pads its rows; copy them one by one.
    QImage rgb(image.width, image.height, QImage::Format_RGB888);
    if (rgb.isNull() && image.width > 0 && image.height > 0) {
        error = "cannot write " + path + ": not enough memory for the image";
        return false;
    }
    for (int y = 0; y < image.height; ++y)
        std::memcpy(rgb.scanLine(y), &image.pixels[std::size_t(y) * std::size_t(image.width)],
                    std::size_t(3) * std::size_t(image.width));
    // Encoded in memory, then written safely: a full disk gives the system's
    // words and leaves no truncated PNG behind.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(rgb)) {
        error = "cannot write " + path + ": " + writer.errorString().toStdString();
        return false;
    }
    return WriteFileSafely(path, encoded.constData(), std::size_t(encoded.size()), error);
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    QImageReader reader(QString::fromStdString(path), "png");
    QImage read;
    if (!reader.read(&read)) {
        error = "cannot read " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    const QImage rgb = read.convertToFormat(QImage::Format_RGB888);
    image.width = rgb.width();
    image.height = rgb.height();
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    // Qt pads its rows; copy them one by one.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.pixels[std::size_t(y) * std::size_t(image.width)], rgb.constScanLine(y),
                    std::size_t(3) * std::size_t(image.width));
    return true;
}
