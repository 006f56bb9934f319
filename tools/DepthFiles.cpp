/*
 * Writes maps of one float per pixel, and coloured point clouds, to disk: as PFM, as a 16-bit grey
 * PNG that carries its own offset and scale as text, as a PNG coloured through a nine-stop map,
 * and as binary PLY. The map writers expect values to hold width times height entries, row by row
 * with row 0 first. Each writer builds the whole file in memory and passes it to WriteFileSafely
 * in one call. Non-finite values are left out of the ranges and drawn at the low end.
 */
#include "DepthFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include "lightfield/NumberText.h"
#include "lightfield/SafeFileWriter.h"

namespace {

// The float's bit pattern goes out least significant byte first, whatever the host's order: 1.0f,
// bits 0x3F800000, becomes 00 00 80 3F.
void AppendLittleEndian(std::string& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) out.push_back(char((bits >> (8 * i)) & 0xFFu));
}

// The lowest and highest finite value (both 0 when there is none).
std::pair<float, float> FiniteRange(const std::vector<float>& values) {
    // NaN and infinities are skipped; with no finite value both ends stay 0.
    float low = 0.0f, high = 0.0f;
    bool any = false;
    for (float v : values) {
        if (!std::isfinite(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    return {low, high};
}

// Encodes image as PNG in memory, then writes it safely: a full disk gives
// the system's words and leaves no truncated PNG behind.
bool WriteQImage(const std::string& path, const QImage& image, std::string& error) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The PNG goes into the in-memory buffer first, so an encoding failure reports Qt's reason
    // before any file is touched.
    if (!writer.write(image)) {
        error = "cannot write " + path + ": " + writer.errorString().toStdString();
        return false;
    }
    return WriteFileSafely(path, encoded.constData(), std::size_t(encoded.size()), error);
}

bool NoMemory(const std::string& path, std::string& error) {
    error = "cannot write " + path + ": not enough memory for the image";
    return false;
}

}  // namespace

bool WritePfm(const std::string& path, std::int32_t width, std::int32_t height, const std::vector<float>& values,
              std::string& error) {
    // The PFM header marks one channel with "Pf", and its negative scale of -1 marks the samples
    // as little-endian.
    std::string bytes = "Pf\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1\n";
    bytes.reserve(bytes.size() + 4 * values.size());
    // PFM stores the bottom row first, so the rows are written from height - 1 down to 0.
    for (std::int32_t y = height - 1; y >= 0; --y)
        for (std::int32_t x = 0; x < width; ++x)
            AppendLittleEndian(bytes, values[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    return WriteFileSafely(path, bytes.data(), bytes.size(), error);
}

bool WriteScaledPng(const std::string& path, std::int32_t width, std::int32_t height, const std::vector<float>& values,
                    const std::string& quantity, std::string& error) {
    // A null QImage means the image could not be allocated.
    QImage image(width, height, QImage::Format_Grayscale16);
    if (image.isNull()) return NoMemory(path, error);
    const auto [low, high] = FiniteRange(values);
    // The scale spreads low to high over 0 to 65535: with low 2 and high 3, a value of 2.5 becomes
    // round(0.5 × 65535) = 32768. A flat or wholly non-finite map gets a scale of 0 and is all
    // level 0.
    const double scale = high > low ? (double(high) - double(low)) / 65535.0 : 0.0;
    for (std::int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            const float v = values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const double level = scale > 0.0 && std::isfinite(v) ? std::round((double(v) - low) / scale) : 0.0;
            // The clamp keeps any level that rounds outside the 16-bit range inside it.
            row[x] = std::uint16_t(std::clamp(level, 0.0, 65535.0));
        }
    }
    // A reader gets a value back as offset + scale × grey level; with the numbers above, 2 + 32768
    // / 65535 ≈ 2.5.
    image.setText("quantity", QString::fromStdString(quantity + " = offset + scale x grey level"));
    image.setText("offset", QString::fromStdString(FloatText(low)));
    image.setText("scale", QString::fromStdString(FloatText(float(scale))));
    return WriteQImage(path, image, error);
}

Rgb8 Viridis(float t) {
    // The map sampled at nine evenly spaced points, blended linearly.
    static const std::array<Rgb8, 9> kStops = {{{68, 1, 84},
                                                {71, 44, 122},
                                                {59, 81, 139},
                                                {44, 113, 142},
                                                {33, 144, 141},
                                                {39, 173, 129},
                                                {92, 200, 99},
                                                {170, 220, 50},
                                                {253, 231, 37}}};
    // A non-finite t counts as 0; t is clamped to 0 to 1 and then spread over the eight gaps
    // between the stops.
    const float at = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f) * float(kStops.size() - 1);
    // The index is capped at 7, so t = 1 blends stops 7 and 8 with f = 1 and never reads past the
    // last stop.
    const auto i = std::min(std::size_t(at), kStops.size() - 2);
    const float f = at - float(i);
    // For example, t = 0.5 gives at = 4, i = 4 and f = 0, which is exactly stop 4.
    auto mix = [f](std::uint8_t a, std::uint8_t b) { return std::uint8_t(std::lround(a + f * (float(b) - float(a)))); };
    return Rgb8{mix(kStops[i].r, kStops[i + 1].r), mix(kStops[i].g, kStops[i + 1].g),
                mix(kStops[i].b, kStops[i + 1].b)};
}

bool WriteColourMapPng(const std::string& path, std::int32_t width, std::int32_t height,
                       const std::vector<float>& values, std::string& error) {
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return NoMemory(path, error);
    const auto [low, high] = FiniteRange(values);
    // A flat map uses a span of 1, so every finite value maps to t = 0 and takes the first stop.
    const float span = high > low ? high - low : 1.0f;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb8 c = Viridis((values[std::size_t(y) * std::size_t(width) + std::size_t(x)] - low) / span);
            // Format_RGB888 keeps three bytes per pixel in red, green, blue order.
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
    }
    return WriteQImage(path, image, error);
}

bool WritePly(const std::string& path, const std::vector<ColouredPoint>& points, const std::string& comment,
              std::string& error) {
    // The comment text goes into the PLY header as given.
    std::string bytes = "ply\nformat binary_little_endian 1.0\ncomment " + comment + "\nelement vertex " +
                        std::to_string(points.size()) +
                        "\nproperty float x\nproperty float y\nproperty float z\n"
                        "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    // Each vertex takes 15 bytes: three 4-byte floats followed by three colour bytes.
    bytes.reserve(bytes.size() + 15 * points.size());
    for (const ColouredPoint& p : points) {
        AppendLittleEndian(bytes, p.x);
        AppendLittleEndian(bytes, p.y);
        AppendLittleEndian(bytes, p.z);
        bytes.push_back(char(p.colour.r));
        bytes.push_back(char(p.colour.g));
        bytes.push_back(char(p.colour.b));
    }
    return WriteFileSafely(path, bytes.data(), bytes.size(), error);
}
