#include "import/ViewResampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// Output (x, y) of a shift by (dx, dy) reads input (x - dx, y - dy):
// between columns x - ix - 1 and x - ix, rows y - iy - 1 and y - iy. The
// fractions are rounded to sixteenths of a pixel, so that the four weights
// are whole numbers summing to 256 and the sums fit 16 bits. A row or
// column outside the image reads as black.
struct Shift {
    Shift(std::int64_t width, double dx, double dy) : width(width) {
        const auto qx = std::int64_t(std::lround(dx * 16.0));
        const auto qy = std::int64_t(std::lround(dy * 16.0));
        ix = qx >> 4;  // floor
        iy = qy >> 4;
        const auto fx = std::uint16_t(qx & 15), fy = std::uint16_t(qy & 15);
        w00 = std::uint16_t((16 - fy) * (16 - fx));
        w01 = std::uint16_t((16 - fy) * fx);
        w10 = std::uint16_t(fy * (16 - fx));
        w11 = std::uint16_t(fy * fx);
        // The columns whose two inputs both lie inside the image; the few
        // others are done one by one.
        inFrom = std::clamp<std::int64_t>(ix + 1, 0, width);
        inTo = std::clamp<std::int64_t>(width + ix, inFrom, width);
    }

    // One output row from its input rows near (y - iy) and far (y - iy - 1).
    void Row(const std::uint8_t* near, const std::uint8_t* far, Rgb8* out) const {
        auto* to = reinterpret_cast<std::uint8_t*>(out);
        auto blend = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
            return std::uint8_t(std::uint16_t(w00 * a + w01 * b + w10 * c + w11 * d + 128) >> 8);
        };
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
        Inside(near - 3 * ix, far - 3 * ix, to, 3 * inFrom, 3 * inTo);
    }

    // The inside, channel by channel as bytes: a loop the compiler
    // vectorises. The weights are copied and the rows marked unaliased
    // first, since a store through a byte pointer could otherwise change
    // them, which keeps the loop scalar with the weights reloaded every byte.
    void Inside(const std::uint8_t* __restrict a, const std::uint8_t* __restrict c, std::uint8_t* __restrict to,
                std::int64_t from, std::int64_t end) const {
        const std::uint16_t v00 = w00, v01 = w01, v10 = w10, v11 = w11;
        for (std::int64_t j = from; j < end; ++j)
            to[j] = std::uint8_t(std::uint16_t(v00 * a[j] + v01 * a[j - 3] + v10 * c[j] + v11 * c[j - 3] + 128) >> 8);
    }

    std::int64_t width, ix = 0, iy = 0, inFrom = 0, inTo = 0;
    std::uint16_t w00 = 0, w01 = 0, w10 = 0, w11 = 0;
};

}  // namespace

void ShiftView(const RgbImage& image, double dx, double dy, Rgb8* out) {
    const Shift shift(image.width, dx, dy);
    const std::vector<std::uint8_t> blackRow(std::size_t(3 * image.width), 0);
    auto rowAt = [&](std::int64_t row) {
        if (row < 0 || row >= image.height) return blackRow.data();
        return reinterpret_cast<const std::uint8_t*>(&image.pixels[std::size_t(row) * std::size_t(image.width)]);
    };
    for (std::int32_t y = 0; y < image.height; ++y)
        shift.Row(rowAt(y - shift.iy), rowAt(y - shift.iy - 1), out + std::size_t(y) * std::size_t(image.width));
}

struct ViewShifter::State {
    Shift shift;
    std::vector<std::uint8_t> black, current, previous;
};

ViewShifter::ViewShifter(std::int32_t width, std::int32_t height, double dx, double dy, Rgb8* out)
    : m_width(width),
      m_height(height),
      m_out(out),
      m_state(new State{Shift(width, dx, dy), std::vector<std::uint8_t>(std::size_t(3 * width), 0),
                        std::vector<std::uint8_t>(std::size_t(3 * width), 0),
                        std::vector<std::uint8_t>(std::size_t(3 * width), 0)}) {}

ViewShifter::~ViewShifter() = default;

const std::uint8_t* ViewShifter::Input(std::int64_t row) const {
    if (row < 0 || row >= m_height) return m_state->black.data();
    if (row == m_received - 1) return m_state->current.data();
    return m_state->previous.data();  // row m_received - 2: nothing older is ever asked for
}

void ViewShifter::Emit(std::int64_t through) {
    // Output row y needs input rows y - iy and y - iy - 1: those up to input row `through`.
    for (; m_next < m_height && m_next - m_state->shift.iy <= through; ++m_next)
        m_state->shift.Row(Input(m_next - m_state->shift.iy), Input(m_next - m_state->shift.iy - 1),
                           m_out + std::size_t(m_next) * std::size_t(m_width));
}

void ViewShifter::AddRow(std::int32_t y, const Rgb8* row) {
    (void)y;  // rows come in order, top row first
    m_state->previous.swap(m_state->current);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    std::copy(bytes, bytes + 3 * std::size_t(m_width), m_state->current.begin());
    ++m_received;
    Emit(m_received - 1);
}

void ViewShifter::Finish() { Emit(std::numeric_limits<std::int64_t>::max() / 2); }
