#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "import/ViewResampling.h"

namespace {

// A view of random samples, of a width that leaves a partial vector at the
// end of every row.
RgbImage RandomView(std::int32_t width, std::int32_t height) {
    std::mt19937 random(7);
    RgbImage view;
    view.width = width;
    view.height = height;
    view.pixels.resize(std::size_t(width) * std::size_t(height));
    for (Rgb8& p : view.pixels)
        p = Rgb8{std::uint8_t(random() & 255), std::uint8_t(random() & 255), std::uint8_t(random() & 255)};
    return view;
}

// The shift one sample at a time, as the shear defines it: output (x, y)
// blends the input around (x - dx, y - dy) in sixteenths of a pixel, black
// outside, rounded to the nearest.
std::vector<Rgb8> ShiftedOneByOne(const RgbImage& in, double dx, double dy) {
    const auto qx = std::lround(dx * 16.0), qy = std::lround(dy * 16.0);
    const long ix = long(std::floor(qx / 16.0)), iy = long(std::floor(qy / 16.0));
    const long fx = qx - 16 * ix, fy = qy - 16 * iy;
    auto at = [&](long x, long y, int c) -> long {
        if (x < 0 || y < 0 || x >= in.width || y >= in.height) return 0;
        const Rgb8& p = in.pixels[std::size_t(y) * std::size_t(in.width) + std::size_t(x)];
        return c == 0 ? p.r : c == 1 ? p.g : p.b;
    };
    std::vector<Rgb8> out(in.pixels.size());
    for (long y = 0; y < in.height; ++y)
        for (long x = 0; x < in.width; ++x) {
            std::uint8_t v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::uint8_t(
                    ((16 - fy) * (16 - fx) * at(x - ix, y - iy, c) + (16 - fy) * fx * at(x - ix - 1, y - iy, c) +
                     fy * (16 - fx) * at(x - ix, y - iy - 1, c) + fy * fx * at(x - ix - 1, y - iy - 1, c) + 128) >>
                    8);
            out[std::size_t(y) * std::size_t(in.width) + std::size_t(x)] = Rgb8{v[0], v[1], v[2]};
        }
    return out;
}

bool Same(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

// The whole-view shift and the one fed row by row both give the blend
// sample for sample, inside and at the edges: for shifts in whole and
// partial pixels, either way, and past the view's size.
TEST(ViewShift, BlendsEverySampleAsDefined) {
    const RgbImage view = RandomView(53, 21);
    const struct {
        double dx, dy;
    } shifts[] = {{0.0, 0.0},   {3.0, 0.0},      {0.0, -2.0},   {0.5, 0.5},  {-1.3125, 2.75},
                  {7.9, -0.06}, {-20.25, 4.125}, {60.0, -25.0}, {0.03, 0.0}, {-0.5, -11.5}};
    for (const auto& s : shifts) {
        SCOPED_TRACE(testing::Message() << "shift " << s.dx << ", " << s.dy);
        const std::vector<Rgb8> expected = ShiftedOneByOne(view, s.dx, s.dy);
        std::vector<Rgb8> whole(view.pixels.size());
        ShiftView(view, s.dx, s.dy, whole.data());
        EXPECT_TRUE(Same(whole, expected));

        std::vector<Rgb8> rows(view.pixels.size());
        ViewShifter shifter(view.width, view.height, s.dx, s.dy, rows.data());
        for (std::int32_t y = 0; y < view.height; ++y)
            shifter.AddRow(y, &view.pixels[std::size_t(y) * std::size_t(view.width)]);
        shifter.Finish();
        EXPECT_TRUE(Same(rows, expected));
    }
}

}  // namespace
