#include "PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include "lightfield/SafeFileWriter.h"

bool EncodePng(const std::string& path, const RgbImage& image, std::string& bytes, std::string& error) {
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
    bytes.assign(encoded.constData(), std::size_t(encoded.size()));
    return true;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    std::string bytes;
    return EncodePng(path, image, bytes, error) && WriteFileSafely(path, bytes.data(), bytes.size(), error);
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    // Opened by its bytes: Qt's own file names go through UTF-8, which loses
    // a name that is not valid UTF-8.
    errno = 0;
    std::FILE* opened = std::fopen(path.c_str(), "rb");
    QFile file;
    if (opened == nullptr || !file.open(opened, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = "cannot read " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
        if (opened != nullptr) std::fclose(opened);
        return false;
    }
    QImageReader reader(&file, "png");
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
