// What finding an image's layout from its pixels costs mirelo-pack, side by
// side with decoding that image alone: a 9 x 9 mosaic of the sample scene's
// 192 x 160 views (1728 x 1440) and a lenslet image of pitch 14 with 120 x 100
// lenses (1680 x 1400). DecodeImage decodes it and keeps nothing;
// DetectImageLayout decodes it into the detector and finds its layout.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "SampleScene.h"
#include "import/ImageDecoding.h"
#include "import/ImageEncoding.h"
#include "import/LayoutGuess.h"

namespace {

// The views of grid as one image, pixel (x, y) of camera (row, column)
// where place puts it; written once as a PNG in the temporary directory.
template <typename Place>
std::string WriteArranged(const char* name, const SampleGrid& grid, Place place) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    RgbImage image;
    image.width = grid.sCount * grid.uCount;
    image.height = grid.tCount * grid.vCount;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::vector<Rgb8> view(std::size_t(grid.sCount) * std::size_t(grid.tCount));
    for (int row = 0; row < grid.vCount; ++row)
        for (int column = 0; column < grid.uCount; ++column) {
            RenderSampleImage(grid, grid.uCount - 1 - column, row, view.data());
            for (int y = 0; y < grid.tCount; ++y)
                for (int x = 0; x < grid.sCount; ++x)
                    image.pixels[place(row, column, x, y)] = view[std::size_t(y) * std::size_t(grid.sCount) + x];
        }
    std::string error;
    if (!WriteImageFile(path, image, ImageFormat::Png, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return path;
}

const std::string& Image(int lenslet) {
    static const SampleGrid mosaic{192, 160, 9, 9}, lenses{120, 100, 14, 14};
    static const std::string paths[2] = {
        WriteArranged("mirelo-bench-mosaic.png", mosaic,
                      [](int row, int column, int x, int y) {
                          return std::size_t(row * mosaic.tCount + y) * std::size_t(mosaic.sCount * mosaic.uCount) +
                                 std::size_t(column * mosaic.sCount + x);
                      }),
        WriteArranged("mirelo-bench-lenslet.png", lenses, [](int row, int column, int x, int y) {
            return std::size_t(y * lenses.vCount + row) * std::size_t(lenses.sCount * lenses.uCount) +
                   std::size_t(x * lenses.uCount + column);
        })};
    return paths[lenslet];
}

void DecodeOneImage(benchmark::State& state) {
    const std::string& path = Image(int(state.range(0)));
    for (auto _ : state) {
        DecodedImage image;
        std::string error;
        if (!DecodeImage(path, image, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(image);
    }
}

void DetectOneImage(benchmark::State& state) {
    const std::string& path = Image(int(state.range(0)));
    for (auto _ : state) {
        DetectedLayout found;
        std::string error;
        if (!DetectImageLayout(path, found, error)) state.SkipWithError(error.c_str());
        if (found.kind == DetectedLayout::Kind::Unknown) state.SkipWithError("the layout was not found");
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

// Argument 0: the mosaic, 1: the lenslet image.
BENCHMARK(DecodeOneImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectOneImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
