/*
 * Turns 8-bit RGB pixels into PNG or binary PPM bytes in memory and writes them to a file.
 * EncodeImage picks the encoder by format and turns a std::bad_alloc into a message.
 * WriteImageFile encodes first, puts the path before any encoding error, and only then hands the
 * bytes to WriteFileSafely, so nothing is written when encoding fails.
 */
#include "import/ImageEncoding.h"

#include <cstring>
#include <new>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "lightfield/SafeFileWriter.h"

namespace {

// Matches case-insensitively by lowering ASCII capitals in text only, so tail must be given in
// lower case; a text shorter than tail never matches.
bool EndsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[text.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
}

std::string NoMemory(std::int32_t width, std::int32_t height) {
    return "not enough memory for an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool EncodePng(std::int32_t width, std::int32_t height, const Rgb8* pixels, std::string& bytes, std::string& error) {
    // Qt pads its rows; copy them one by one.
    QImage rgb(width, height, QImage::Format_RGB888);
    // A null QImage here is reported as a lack of memory for the requested size.
    if (rgb.isNull()) {
        error = NoMemory(width, height);
        return false;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.scanLine(y), pixels + std::size_t(y) * std::size_t(width), sizeof(Rgb8) * std::size_t(width));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(rgb)) {
        error = writer.errorString().toStdString();
        return false;
    }
    // Copies the encoded bytes out of the QByteArray that the buffer filled.
    bytes.assign(encoded.constData(), std::size_t(encoded.size()));
    return true;
}

void EncodePpm(std::int32_t width, std::int32_t height, const Rgb8* pixels, std::string& bytes) {
    // For example, 4 x 2 pixels give the header "P6\n4 2\n255\n", followed by 24 raw bytes, top
    // row first.
    bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::size_t size = sizeof(Rgb8) * std::size_t(width) * std::size_t(height);
    const std::size_t header = bytes.size();
    bytes.resize(header + size);
    // The copy is skipped for an empty image, whose pixel pointer may be null.
    if (size > 0) std::memcpy(&bytes[header], pixels, size);
}

}  // namespace

std::optional<ImageFormat> ImageFormatOf(const std::string& path) {
    if (EndsWith(path, ".png")) return ImageFormat::Png;
    if (EndsWith(path, ".ppm")) return ImageFormat::Ppm;
    return std::nullopt;
}

bool EncodeImage(std::int32_t width, std::int32_t height, const Rgb8* pixels, ImageFormat format, std::string& bytes,
                 std::string& error) {
    // Growing bytes or Qt's buffers can throw std::bad_alloc; it becomes the same message as a
    // failed QImage allocation.
    try {
        if (format == ImageFormat::Png) return EncodePng(width, height, pixels, bytes, error);
        EncodePpm(width, height, pixels, bytes);
        return true;
    } catch (const std::bad_alloc&) {
        error = NoMemory(width, height);
        return false;
    }
}

bool EncodeImage(const RgbImage& image, ImageFormat format, std::string& bytes, std::string& error) {
    return EncodeImage(image.width, image.height, image.pixels.data(), format, bytes, error);
}

bool WriteImageFile(const std::string& path, const RgbImage& image, ImageFormat format, std::string& error) {
    std::string bytes;
    if (!EncodeImage(image, format, bytes, error)) {
        // The encoder's reason gets the path in front, so the message names the file.
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return WriteFileSafely(path, bytes.data(), bytes.size(), error);
}
