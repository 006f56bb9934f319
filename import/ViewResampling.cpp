#include "import/ViewResampling.h"

#include <algorithm>
#include <cmath>

namespace {

// One output sample as a weighted sum of input samples along an axis.
using Tap = ViewResizer::Tap;

// The taps of every output sample of an axis of n inputs resampled to m.
std::vector<std::vector<Tap>> AxisTaps(std::int32_t n, std::int32_t m) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(m));
    const double scale = double(n) / double(m);
    for (std::int32_t i = 0; i < m; ++i) {
        if (m < n) {
            // Shrinking: the inputs that the output's interval covers, by how much.
            const double a = i * scale;
            const double b = (i + 1) * scale;
            for (auto j = std::int32_t(std::floor(a)); j < std::min<double>(n, std::ceil(b)); ++j) {
                const double overlap = std::min<double>(j + 1, b) - std::max<double>(j, a);
                if (overlap > 0.0) taps[std::size_t(i)].push_back(Tap{j, float(overlap / scale)});
            }
        } else {
            // Growing: between the two nearest inputs, centres aligned.
            const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(n - 1));
            const auto j = std::int32_t(std::floor(at));
            const double f = at - j;
            taps[std::size_t(i)].push_back(Tap{j, float(1.0 - f)});
            if (f > 0.0) taps[std::size_t(i)].push_back(Tap{j + 1, float(f)});
        }
    }
    return taps;
}

std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

RgbImage CropView(const RgbImage& image, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * std::size_t(height));
    for (std::int32_t row = 0; row < height; ++row) {
        const Rgb8* from = &image.pixels[std::size_t(y + row) * std::size_t(image.width) + std::size_t(x)];
        std::copy(from, from + width, &out.pixels[std::size_t(row) * std::size_t(width)]);
    }
    return out;
}

ViewResizer::ViewResizer(std::int32_t fromWidth, std::int32_t fromHeight, std::int32_t width, std::int32_t height)
    : m_fromHeight(fromHeight),
      m_width(width),
      m_height(height),
      m_across(AxisTaps(fromWidth, width)),
      m_wide(std::size_t(width) * std::size_t(fromHeight) * 3) {}

void ViewResizer::AddRow(std::int32_t y, const Rgb8* row) {
    // Along the row, into floats; down the columns once every row is in.
    float* out = &m_wide[std::size_t(y) * std::size_t(m_width) * 3];
    for (std::int32_t x = 0; x < m_width; ++x) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (const Tap& tap : m_across[std::size_t(x)]) {
            sum[0] += tap.weight * row[tap.index].r;
            sum[1] += tap.weight * row[tap.index].g;
            sum[2] += tap.weight * row[tap.index].b;
        }
        std::copy(sum, sum + 3, out + 3 * x);
    }
}

RgbImage ViewResizer::Finish() const {
    const auto down = AxisTaps(m_fromHeight, m_height);
    RgbImage out;
    out.width = m_width;
    out.height = m_height;
    out.pixels.resize(std::size_t(m_width) * std::size_t(m_height));
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (const Tap& tap : down[std::size_t(y)]) {
                const float* p = &m_wide[(std::size_t(tap.index) * std::size_t(m_width) + std::size_t(x)) * 3];
                for (int c = 0; c < 3; ++c) sum[c] += tap.weight * p[c];
            }
            out.pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
                Rgb8{ToByte(sum[0]), ToByte(sum[1]), ToByte(sum[2])};
        }
    }
    return out;
}

RgbImage ResizeView(const RgbImage& image, std::int32_t width, std::int32_t height) {
    if (width == image.width && height == image.height) return image;
    ViewResizer resizer(image.width, image.height, width, height);
    for (std::int32_t y = 0; y < image.height; ++y)
        resizer.AddRow(y, &image.pixels[std::size_t(y) * std::size_t(image.width)]);
    return resizer.Finish();
}

void ShiftView(const RgbImage& image, double dx, double dy, Rgb8* out) {
    const std::int64_t width = image.width;
    // Output (x, y) reads input (x - dx, y - dy): between columns x - ix - 1
    // and x - ix, rows y - iy - 1 and y - iy. The fractions are rounded to
    // sixteenths of a pixel, so that the four weights are whole numbers
    // summing to 256 and the sums fit 16 bits. A row or column outside the
    // image reads as black.
    const auto qx = std::int64_t(std::lround(dx * 16.0));
    const auto qy = std::int64_t(std::lround(dy * 16.0));
    const std::int64_t ix = qx >> 4, iy = qy >> 4;  // floor
    const auto fx = std::uint16_t(qx & 15), fy = std::uint16_t(qy & 15);
    const std::uint16_t w00 = (16 - fy) * (16 - fx), w01 = (16 - fy) * fx, w10 = fy * (16 - fx), w11 = fy * fx;
    const std::vector<std::uint8_t> blackRow(std::size_t(3 * width), 0);
    auto rowAt = [&](std::int64_t row) {
        if (row < 0 || row >= image.height) return blackRow.data();
        return reinterpret_cast<const std::uint8_t*>(&image.pixels[std::size_t(row) * std::size_t(width)]);
    };
    auto blend = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        return std::uint8_t(std::uint16_t(w00 * a + w01 * b + w10 * c + w11 * d + 128) >> 8);
    };
    // The columns whose two inputs both lie inside the image; the few others
    // are done one by one.
    const std::int64_t inFrom = std::clamp<std::int64_t>(ix + 1, 0, width);
    const std::int64_t inTo = std::clamp<std::int64_t>(width + ix, inFrom, width);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* near = rowAt(y - iy);     // weights w00, w01
        const std::uint8_t* far = rowAt(y - iy - 1);  // weights w10, w11
        auto* to = reinterpret_cast<std::uint8_t*>(out + std::size_t(y) * std::size_t(width));
        auto sample = [&](const std::uint8_t* row, std::int64_t column, int channel) {
            return column < 0 || column >= width ? std::uint16_t(0) : std::uint16_t(row[3 * column + channel]);
        };
        auto edge = [&](std::int64_t x) {
            for (int c = 0; c < 3; ++c)
                to[3 * x + c] = blend(sample(near, x - ix, c), sample(near, x - ix - 1, c), sample(far, x - ix, c),
                                      sample(far, x - ix - 1, c));
        };
        for (std::int64_t x = 0; x < inFrom; ++x) edge(x);
        for (std::int64_t x = inTo; x < width; ++x) edge(x);
        // The inside, channel by channel as bytes: a loop the compiler vectorises.
        const std::uint8_t* a = near - 3 * ix;
        const std::uint8_t* c = far - 3 * ix;
        for (std::int64_t j = 3 * inFrom; j < 3 * inTo; ++j) to[j] = blend(a[j], a[j - 3], c[j], c[j - 3]);
    }
}
