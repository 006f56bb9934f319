/*
 * Turns input whose layout nothing names into a guess for the user. A folder, or a list of chosen
 * files, becomes the squarest grid of its image count. A single image is decoded row by row into a
 * LayoutDetector, and its finding becomes a lenslet pitch or a mosaic grid. LayoutGuess defaults
 * to Mosaic with zero numbers, so an image that fails to decode or cannot be told stays a
 * numberless mosaic.
 */
#include "import/LayoutGuess.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "import/ImageDecoding.h"
#include "import/LayoutDetection.h"

namespace {

namespace fs = std::filesystem;

LayoutGuess GuessImage(const std::string& path) {
    // The detector's finding, or no numbers when it cannot tell.
    LayoutGuess guess;
    DetectedLayout found;
    std::string error;
    if (!DetectImageLayout(path, found, error)) return guess;
    if (found.kind == DetectedLayout::Kind::Lenslet) {
        guess.layout = ImportLayout::Lenslet;
        guess.pitch = found.pitch;
    } else if (found.kind == DetectedLayout::Kind::Mosaic) {
        guess.columns = found.columns;
        guess.rows = found.rows;
    }
    return guess;
}

}  // namespace

void SquarestGrid(std::int32_t count, std::int32_t& columns, std::int32_t& rows) {
    columns = rows = 0;
    if (count < 1) return;
    // Counting down from the floor of the square root, the first divisor found gives rows <=
    // columns. For example, 12 gives r = 3, so 4 x 3, and a prime such as 7 falls through to 7 x
    // 1.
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
            // An error while listing stops the count at the images seen so far; zero images leave
            // a 0 x 0 grid.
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

bool DetectImageLayout(const std::string& path, DetectedLayout& found, std::string& error) {
    // The rows go to the detector one by one, which keeps only what it
    // measures on them.
    std::unique_ptr<LayoutDetector> detector;
    const auto size = [&](std::int32_t width, std::int32_t height) {
        detector = std::make_unique<LayoutDetector>(width, height);
        return true;
    };
    // The row index is unused because AddRow counts rows itself, so rows must arrive top to
    // bottom, after the size callback has made the detector.
    const auto row = [&](std::int32_t, const Rgb8* pixels) { detector->AddRow(pixels); };
    if (!DecodeImageRows(path, size, row, error)) return false;
    // A decode that succeeds without ever reporting a size leaves no detector, which gives
    // Unknown.
    found = detector ? detector->Finish() : DetectedLayout{};
    return true;
}

std::string FoundLayoutText(const DetectedLayout& found) {
    const std::string times = " \u00d7 ";
    if (found.kind == DetectedLayout::Kind::Lenslet)
        return "lenslet image, " + std::to_string(found.pitch) + times + std::to_string(found.pitch) +
               " pixels per lens, found from the image";
    if (found.kind == DetectedLayout::Kind::Mosaic)
        return "mosaic, " + std::to_string(found.columns) + times + std::to_string(found.rows) +
               " views, found from the image";
    return std::string();
}
