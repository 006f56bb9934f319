#include "import/ImageDecoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include "import/ImageDecodingWarnings.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/OpenRegularFile.h"

namespace {

std::uint8_t RoundTo8Bits(std::uint16_t value) {
    return static_cast<std::uint8_t>((std::uint32_t(value) * 255u + 32767u) / 65535u);
}

// Lenslet and mosaic images pass Qt's default limit of 256 MB. What a file
// declares is checked against the light field's own limit before decoding;
// this bounds only the formats that tell their size by decoding.
void AllowLargeImages() {
    static std::once_flag raised;
    std::call_once(raised, [] { QImageReader::setAllocationLimit(4096); });
}

// Opens path for Qt to read, as a regular file only: a FIFO would wait for a
// writer for ever, and a device may never end.
bool OpenImageFile(const std::string& path, QFile& file, std::string& error) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = "cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

std::string Pixels(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// A view is refused by the size its header declares when its samples alone
// would not fit a light field, before any memory goes to decoding it.
bool FitsLightField(const std::string& path, const QSize& declared, std::string& error) {
    const std::int64_t bytes = 3 * std::int64_t(declared.width()) * std::int64_t(declared.height());
    if (bytes <= kMaxLightFieldSampleBytes) return true;
    error = path + " declares " + Pixels(declared.width(), declared.height()) + ": decoded, that is " +
            std::to_string(bytes) + " sample bytes, more than a light field holds (" +
            std::to_string(kMaxLightFieldSampleBytes) + ")";
    return false;
}

std::string NoMemory(const std::string& path) { return "not enough memory to decode " + path; }

// Whether a failed read ran out of memory: Qt said so, or an image of the
// declared size cannot be had now.
bool RanOutOfMemory(const QImageReader& reader, const QSize& declared, const DecoderWarnings& warnings) {
    if (warnings.OutOfMemory()) return true;
    if (!declared.isValid() || declared.isEmpty()) return false;
    const QImage::Format format =
        reader.imageFormat() == QImage::Format_Invalid ? QImage::Format_ARGB32 : reader.imageFormat();
    return QImage(declared, format).isNull();
}

// Rows [y, y + count) of image in format, converted without a copy of the
// rest: converting the whole image at once would hold it twice.
QImage RowsIn(const QImage& image, int y, int count, QImage::Format format) {
    QImage rows(image.constScanLine(y), image.width(), count, image.bytesPerLine(), image.format());
    if (image.colorCount() > 0) rows.setColorTable(image.colorTable());
    return rows.convertToFormat(format);
}

// Hands the rows of read to row(y, pixels, alpha) top row first, as 8-bit
// RGB and, where the image has one, alpha (else null), converted a band at a
// time. False when a band's memory cannot be had.
template <typename Row>
bool ForEachRow(const QImage& read, Row row) {
    const bool alpha = read.hasAlphaChannel();
    const bool wide = read.depth() > 32;  // 16 bits a channel: rounded to the nearest 8-bit value
    const QImage::Format format =
        wide ? QImage::Format_RGBA64 : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const std::size_t width = std::size_t(read.width());
    std::vector<Rgb8> pixels(wide || alpha ? width : 0);
    std::vector<std::uint8_t> alphas(alpha ? width : 0);
    // Qt splits the conversion of 65536 pixels or more among the threads of
    // its pool, and waits for ever on a pool that cannot start one (as under
    // a memory limit): the bands stay below that.
    const int band = int(std::max<std::size_t>(1, (std::size_t(1) << 16) / (width + 1)));
    for (int y0 = 0; y0 < read.height(); y0 += band) {
        const int count = std::min(band, read.height() - y0);
        const QImage rows = RowsIn(read, y0, count, format);
        if (rows.isNull()) return false;
        for (int r = 0; r < count; ++r) {
            if (wide) {
                const auto* p = reinterpret_cast<const std::uint16_t*>(rows.constScanLine(r));
                for (std::size_t x = 0; x < width; ++x, p += 4) {
                    pixels[x] = Rgb8{RoundTo8Bits(p[0]), RoundTo8Bits(p[1]), RoundTo8Bits(p[2])};
                    if (alpha) alphas[x] = RoundTo8Bits(p[3]);
                }
            } else if (alpha) {
                const std::uint8_t* p = rows.constScanLine(r);
                for (std::size_t x = 0; x < width; ++x, p += 4) {
                    pixels[x] = Rgb8{p[0], p[1], p[2]};
                    alphas[x] = p[3];
                }
            } else {
                // Packed RGB, as Rgb8 is; Qt pads only the ends of its rows.
                row(y0 + r, reinterpret_cast<const Rgb8*>(rows.constScanLine(r)), nullptr);
                continue;
            }
            row(y0 + r, pixels.data(), alpha ? alphas.data() : nullptr);
        }
    }
    return true;
}

// Opens and decodes path whole, as Qt gives it: refused by the size it
// declares when that cannot fit a light field, and when the decoder warned of
// damaged data.
bool ReadImage(const std::string& path, QImage& read, std::string& error) {
    AllowLargeImages();
    QFile file;
    if (!OpenImageFile(path, file, error)) return false;
    QImageReader reader(&file);
    const QSize declared = reader.size();
    if (declared.isValid() && !FitsLightField(path, declared, error)) return false;

    DecoderWarnings warnings;
    if (!reader.read(&read) || read.isNull()) {
        error = RanOutOfMemory(reader, declared, warnings)
                    ? NoMemory(path)
                    : "cannot decode " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    if (!warnings.Damage().empty()) {
        error = "cannot decode " + path + ": " + warnings.Damage();
        return false;
    }
    return FitsLightField(path, read.size(), error);
}

bool Decode(const std::string& path, DecodedImage& image, std::string& error) {
    QImage read;
    if (!ReadImage(path, read, error)) return false;
    image.rgb.width = read.width();
    image.rgb.height = read.height();
    const std::size_t width = std::size_t(image.rgb.width);
    image.rgb.pixels.resize(width * std::size_t(image.rgb.height));
    image.alpha.assign(read.hasAlphaChannel() ? image.rgb.pixels.size() : 0, 0);
    const bool copied = ForEachRow(read, [&](int y, const Rgb8* pixels, const std::uint8_t* alpha) {
        std::copy(pixels, pixels + width, &image.rgb.pixels[std::size_t(y) * width]);
        if (alpha != nullptr) std::copy(alpha, alpha + width, &image.alpha[std::size_t(y) * width]);
    });
    if (!copied) error = NoMemory(path);
    return copied;
}

}  // namespace

bool ReadImageSize(const std::string& path, std::int32_t& width, std::int32_t& height, std::string& error) {
    QFile file;
    if (!OpenImageFile(path, file, error)) return false;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        width = size.width();
        height = size.height();
        return true;
    }
    // Some formats tell their size only by decoding.
    DecodedImage image;
    if (!DecodeImage(path, image, error)) return false;
    width = image.rgb.width;
    height = image.rgb.height;
    return true;
}

bool DecodeImage(const std::string& path, DecodedImage& image, std::string& error) {
    try {
        if (Decode(path, image, error)) return true;
    } catch (const std::bad_alloc&) {
        error = NoMemory(path);
    }
    // A failed decode keeps no memory: the caller may have the next file to decode.
    image = DecodedImage();
    return false;
}

bool DecodeImageRows(const std::string& path, const std::function<bool(std::int32_t, std::int32_t)>& size,
                     const std::function<void(std::int32_t, const Rgb8*)>& row, std::string& error) {
    try {
        QImage read;
        if (!ReadImage(path, read, error) || !size(read.width(), read.height())) return false;
        if (ForEachRow(read, [&](int y, const Rgb8* pixels, const std::uint8_t*) { row(y, pixels); })) return true;
    } catch (const std::bad_alloc&) {
    }
    error = NoMemory(path);
    return false;
}

const std::vector<std::string>& ImageExtensions() {
    static const std::vector<std::string> kExtensions = {".png",  ".jpg",  ".jpeg", ".bmp", ".tif",
                                                         ".tiff", ".webp", ".ppm",  ".pgm"};
    return kExtensions;
}

bool HasImageExtension(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const std::string& extension : ImageExtensions()) {
        const std::size_t n = extension.size();
        if (lower.size() > n && lower.compare(lower.size() - n, n, extension) == 0) return true;
    }
    return false;
}
