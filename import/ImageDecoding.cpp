#include "import/ImageDecoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include "lightfield/SafeFileWriter.h"

namespace {

std::uint8_t RoundTo8Bits(std::uint16_t value) {
    return static_cast<std::uint8_t>((std::uint32_t(value) * 255u + 32767u) / 65535u);
}

// Only files are images: opening a FIFO would wait for a writer for ever, and
// a device may never end. Anything else that is there goes to the decoder,
// which says what is wrong with it.
bool RefuseSpecialFile(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return false;
    error = "cannot read " + path + ": it is not a regular file";
    return true;
}

// Opens path by its bytes as given, for Qt to read from the open file: Qt
// takes file names through UTF-8, which loses a name that is not valid UTF-8.
bool OpenForReading(const std::string& path, QFile& file, std::string& error) {
    errno = 0;
    std::FILE* opened = std::fopen(path.c_str(), "rb");
    if (opened == nullptr || !file.open(opened, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = "cannot read " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
        if (opened != nullptr) std::fclose(opened);
        return false;
    }
    return true;
}

}  // namespace

bool ReadImageSize(const std::string& path, std::int32_t& width, std::int32_t& height, std::string& error) {
    if (RefuseSpecialFile(path, error)) return false;
    QFile file;
    if (!OpenForReading(path, file, error)) return false;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        // Some formats tell their size only by decoding.
        const QImage image = reader.read();
        if (image.isNull()) {
            error = "cannot read " + path + ": " + reader.errorString().toStdString();
            return false;
        }
        width = image.width();
        height = image.height();
        return true;
    }
    width = size.width();
    height = size.height();
    return true;
}

bool DecodeImage(const std::string& path, DecodedImage& image, std::string& error) {
    // Lenslet images pass Qt's default limit of 256 MB; the light field's
    // own size limit is checked before anything is decoded.
    QImageReader::setAllocationLimit(4096);
    if (RefuseSpecialFile(path, error)) return false;
    QFile file;
    if (!OpenForReading(path, file, error)) return false;
    QImageReader reader(&file);
    QImage read;
    if (!reader.read(&read)) {
        error = "cannot decode " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    const bool alpha = read.hasAlphaChannel();
    image.width = read.width();
    image.height = read.height();
    const std::size_t width = std::size_t(image.width);
    image.pixels.resize(width * std::size_t(image.height));
    image.alpha.assign(alpha ? image.pixels.size() : 0, 0);

    if (read.depth() > 32) {
        // 16 bits a channel: round each to the nearest 8-bit value.
        const QImage wide = read.convertToFormat(QImage::Format_RGBA64);
        for (int y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(wide.constScanLine(y));
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint16_t* p = row + 4 * x;
                image.pixels[std::size_t(y) * width + x] =
                    Rgb8{RoundTo8Bits(p[0]), RoundTo8Bits(p[1]), RoundTo8Bits(p[2])};
                if (alpha) image.alpha[std::size_t(y) * width + x] = RoundTo8Bits(p[3]);
            }
        }
        return true;
    }
    if (!alpha) {
        const QImage rgb = read.convertToFormat(QImage::Format_RGB888);
        // Qt pads its rows; copy them one by one.
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&image.pixels[std::size_t(y) * width], rgb.constScanLine(y), 3 * width);
        return true;
    }
    const QImage rgba = read.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = rgba.constScanLine(y);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            image.pixels[std::size_t(y) * width + x] = Rgb8{p[0], p[1], p[2]};
            image.alpha[std::size_t(y) * width + x] = p[3];
        }
    }
    return true;
}

bool HasImageExtension(const std::string& name) {
    static const char* const kExtensions[] = {".png",  ".jpg",  ".jpeg", ".bmp", ".tif",
                                              ".tiff", ".webp", ".ppm",  ".pgm"};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* extension : kExtensions) {
        const std::size_t n = std::strlen(extension);
        if (lower.size() > n && lower.compare(lower.size() - n, n, extension) == 0) return true;
    }
    return false;
}

bool EncodePngImage(std::int32_t width, std::int32_t height, const Rgb8* pixels, std::string& png, std::string& error) {
    QImage rgb(width, height, QImage::Format_RGB888);
    if (rgb.isNull()) {
        error =
            "not enough memory for an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.scanLine(y), pixels + std::size_t(y) * std::size_t(width), 3 * std::size_t(width));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(rgb)) {
        error = writer.errorString().toStdString();
        return false;
    }
    png.assign(encoded.constData(), std::size_t(encoded.size()));
    return true;
}

bool WritePngImage(const std::string& path, std::int32_t width, std::int32_t height, const Rgb8* pixels,
                   std::string& error) {
    std::string png;
    if (!EncodePngImage(width, height, pixels, png, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return WriteFileSafely(path, png.data(), png.size(), error);
}
