#include "import/LayoutGuess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "import/ImageDecoding.h"

namespace {

namespace fs = std::filesystem;

// Images larger than this are not looked into: a guess is not worth the wait.
constexpr std::int64_t kMaxGuessPixels = 64 << 20;
// About this many pixels are compared for each shift tried.
constexpr std::int64_t kComparedPixels = 1 << 18;
constexpr std::int32_t kMaxSide = 64;  // views across a mosaic, pixels across a microlens

struct GreyImage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

bool DecodeGrey(const std::string& path, GreyImage& image) {
    std::string error;
    const auto size = [&](std::int32_t w, std::int32_t h) {
        if (std::int64_t(w) * h > kMaxGuessPixels) return false;
        image.width = w;
        image.height = h;
        image.pixels.assign(std::size_t(w) * std::size_t(h), 0);
        return true;
    };
    std::int32_t y = 0;
    const auto row = [&](std::int32_t, const Rgb8* pixels) {
        for (std::int32_t x = 0; x < image.width; ++x)
            image.pixels[std::size_t(y) * std::size_t(image.width) + x] =
                std::uint8_t((pixels[x].r * 77 + pixels[x].g * 150 + pixels[x].b * 29) >> 8);
        ++y;
    };
    return DecodeImageRows(path, size, row, error) && y == image.height;
}

// The mean absolute difference between the image and itself moved by (dx, dy),
// over a sparse grid of the pixels both cover.
double Difference(const GreyImage& g, std::int32_t dx, std::int32_t dy) {
    const std::int32_t w = g.width - dx, h = g.height - dy;
    if (w <= 0 || h <= 0) return 0.0;
    const std::int32_t step =
        std::max<std::int32_t>(1, std::int32_t(std::sqrt(double(w) * double(h) / double(kComparedPixels))));
    std::int64_t sum = 0, count = 0;
    for (std::int32_t y = 0; y < h; y += step)
        for (std::int32_t x = 0; x < w; x += step) {
            sum += std::abs(int(g.at(x, y)) - int(g.at(x + dx, y + dy)));
            ++count;
        }
    return count > 0 ? double(sum) / double(count) : 0.0;
}

// The most views along a side of length pixels whose tiles, each moved onto
// its neighbour, differ much less than unrelated pixels do; 0 for none.
std::int32_t FinestTiling(const GreyImage& g, std::int32_t length, bool across) {
    const auto shifted = [&](std::int32_t d) { return across ? Difference(g, d, 0) : Difference(g, 0, d); };
    const double unrelated = std::max(shifted(std::int32_t(length * 0.31)), shifted(std::int32_t(length * 0.43)));
    if (unrelated <= 0.0) return 0;
    for (std::int32_t views = kMaxSide; views >= 2; --views) {
        if (length % views != 0 || length / views < 8) continue;
        if (shifted(length / views) < 0.5 * unrelated) return views;
    }
    return 0;
}

// How much more neighbouring pixels differ across one boundary in every
// period pixels than across any other, along rows (across) or columns:
// in a lenslet image, neighbouring pixels are neighbouring views of one
// point but at the lenses' edges, where the view jumps from one side of the
// grid to the other and the point moves on.
double EdgeContrast(const GreyImage& g, std::int32_t period, bool across) {
    const std::int32_t length = across ? g.width : g.height, other = across ? g.height : g.width;
    const std::int32_t step =
        std::max<std::int32_t>(1, std::int32_t(double(length) * double(other) / double(kComparedPixels)));
    std::vector<double> sums(std::size_t(period), 0.0);
    std::vector<std::int64_t> counts(std::size_t(period), 0);
    for (std::int32_t line = 0; line < other; line += step)
        for (std::int32_t i = 0; i + 1 < length; ++i) {
            const int a = across ? g.at(i, line) : g.at(line, i);
            const int b = across ? g.at(i + 1, line) : g.at(line, i + 1);
            sums[std::size_t(i % period)] += std::abs(a - b);
            ++counts[std::size_t(i % period)];
        }
    // The boundary that stands out most, against the one next to it in
    // rank: a lenslet's pitch has one edge a period, its multiples two or more.
    double edge = 0.0, second = 0.0;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const double mean = counts[k] > 0 ? sums[k] / double(counts[k]) : 0.0;
        if (mean > edge) {
            second = edge;
            edge = mean;
        } else {
            second = std::max(second, mean);
        }
    }
    return second > 0.0 ? edge / second : 0.0;
}

// The pitch of a lenslet image: the period whose edges stand out most,
// across and down (the shortest of those close to it); 0 when none does.
std::int32_t LensletPitch(const GreyImage& g) {
    const std::int32_t longest = std::min({kMaxSide, g.width / 2, g.height / 2});
    std::vector<double> contrast(std::size_t(std::max(longest + 1, 0)), 0.0);
    double best = 0.0;
    for (std::int32_t p = 2; p <= longest; ++p) {
        contrast[std::size_t(p)] = std::min(EdgeContrast(g, p, true), EdgeContrast(g, p, false));
        best = std::max(best, contrast[std::size_t(p)]);
    }
    if (best < 1.3) return 0;
    for (std::int32_t p = 2; p <= longest; ++p)
        if (contrast[std::size_t(p)] >= 0.8 * best) return p;
    return 0;
}

LayoutGuess GuessImage(const std::string& path) {
    LayoutGuess guess;
    GreyImage g;
    if (!DecodeGrey(path, g)) return guess;
    // A lenslet image first: its tiles look alike too, at any size.
    if (const std::int32_t pitch = LensletPitch(g)) {
        guess.layout = ImportLayout::Lenslet;
        guess.pitch = pitch;
        return guess;
    }
    const std::int32_t columns = FinestTiling(g, g.width, true);
    const std::int32_t rows = FinestTiling(g, g.height, false);
    if (columns > 0 || rows > 0) {
        guess.columns = std::max(columns, 1);
        guess.rows = std::max(rows, 1);
    }
    return guess;
}

}  // namespace

void SquarestGrid(std::int32_t count, std::int32_t& columns, std::int32_t& rows) {
    columns = rows = 0;
    if (count < 1) return;
    for (std::int32_t r = std::int32_t(std::sqrt(double(count))); r >= 1; --r) {
        if (count % r != 0) continue;
        rows = r;
        columns = count / r;
        return;
    }
}

LayoutGuess GuessLayout(const std::string& path, const std::vector<std::string>& onlyFiles) {
    std::error_code failure;
    if (!onlyFiles.empty() || fs::is_directory(path, failure)) {
        std::int32_t images = 0;
        if (!onlyFiles.empty()) {
            for (const std::string& name : onlyFiles) images += HasImageExtension(name) ? 1 : 0;
        } else {
            for (fs::directory_iterator it(path, failure), end; !failure && it != end; it.increment(failure))
                images += HasImageExtension(it->path().filename().string()) ? 1 : 0;
        }
        LayoutGuess guess;
        guess.layout = ImportLayout::Grid;
        SquarestGrid(images, guess.columns, guess.rows);
        return guess;
    }
    return GuessImage(path);
}
