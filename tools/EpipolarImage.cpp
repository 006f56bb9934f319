/*
 * Builds epipolar-plane images for --epi. It parses and checks the request, gathers one image row
 * or column from each camera along the centre camera row or column, enlarges the result by a whole
 * factor and writes it. WriteEpipolarImage runs the check before building, because EpipolarImage
 * indexes samples without bounds checks. A bad request exits with 2, like a usage error; a failed
 * write or allocation exits with 1.
 */
#include "EpipolarImage.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ToolArguments.h"
#include "lightfield/LightField.h"

// Without an '=', substr(0, npos) is the whole text, so the npos test is what rejects a bare
// "row". The index must lie between 0 and 1 << 30.
EpiRequest ParseEpiRequest(const std::string& option, const std::string& text) {
    EpiRequest request;
    const std::size_t equals = text.find('=');
    const std::string axis = text.substr(0, equals);
    if (equals == std::string::npos || (axis != "row" && axis != "column"))
        throw UsageError(option + " must be row=R or column=C, not '" + text + "'");
    request.axis = axis == "row" ? EpiRequest::Axis::Row : EpiRequest::Axis::Column;
    request.index = ParseInteger(option + " " + axis, text.substr(equals + 1), 0, 1 << 30);
    return request;
}

std::string EpiRequestProblem(const CLightField& lightField, const EpiRequest& request) {
    const bool row = request.axis == EpiRequest::Axis::Row;
    // A row is checked against tCount and a column against sCount. For example, with tCount 512,
    // "row=512" is refused with "rows 0 to 511".
    const std::int32_t count = row ? lightField.tCount : lightField.sCount;
    if (request.index < count) return {};
    return std::string("--epi ") + (row ? "row=" : "column=") + std::to_string(request.index) + ": the views have " +
           (row ? "rows" : "columns") + " 0 to " + std::to_string(count - 1);
}

RgbImage EpipolarImage(const CLightField& lf, const EpiRequest& request) {
    const bool row = request.axis == EpiRequest::Axis::Row;
    // In the sample layout, s varies fastest, then t, then u, then v: the index is ((v * uCount +
    // u) * tCount + t) * sCount + s.
    const auto sample = [&](std::int32_t s, std::int32_t t, std::int32_t u, std::int32_t v) {
        const std::size_t at =
            ((std::size_t(v) * std::size_t(lf.uCount) + std::size_t(u)) * std::size_t(lf.tCount) + std::size_t(t)) *
                std::size_t(lf.sCount) +
            std::size_t(s);
        return lf.samples.get()[at];
    };
    RgbImage image;
    image.width = row ? lf.sCount : lf.tCount;
    image.height = row ? lf.uCount : lf.vCount;
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    // u runs from the rightmost camera, v from the top row.
    const std::int32_t centreColumn = (lf.uCount - 1) / 2, centreRow = (lf.vCount - 1) / 2;
    const std::int32_t index = std::int32_t(request.index);
    for (std::int32_t camera = 0; camera < image.height; ++camera) {
        Rgb8* out = &image.pixels[std::size_t(camera) * std::size_t(image.width)];
        for (std::int32_t x = 0; x < image.width; ++x)
            out[x] = row ? sample(x, index, lf.uCount - 1 - camera, centreRow)
                         : sample(index, x, lf.uCount - 1 - centreColumn, camera);
    }
    return image;
}

std::int32_t EpiScale(std::int32_t width, std::int32_t height) {
    // tall is the ceiling of 128 / height, and narrow is the floor of 4096 / width. For width 512
    // and height 9, tall = 15 and narrow = 8, so the factor is 8 and the image becomes 4096 x 72.
    const std::int32_t tall = (128 + height - 1) / std::max(1, height);
    const std::int32_t narrow = 4096 / std::max(1, width);
    return std::max(1, std::min(tall, narrow));
}

RgbImage ScaleNearest(const RgbImage& image, std::int32_t factor) {
    RgbImage scaled;
    scaled.width = image.width * factor;
    scaled.height = image.height * factor;
    scaled.pixels.resize(std::size_t(scaled.width) * std::size_t(scaled.height));
    for (std::int32_t y = 0; y < scaled.height; ++y) {
        // Integer division maps each output row and column back to its source pixel.
        const Rgb8* in = &image.pixels[std::size_t(y / factor) * std::size_t(image.width)];
        Rgb8* out = &scaled.pixels[std::size_t(y) * std::size_t(scaled.width)];
        for (std::int32_t x = 0; x < scaled.width; ++x) out[x] = in[x / factor];
    }
    return scaled;
}

int WriteEpipolarImage(const CLightField& lightField, const EpiRequest& request, const std::string& output,
                       ImageFormat format) {
    const std::string problem = EpiRequestProblem(lightField, request);
    if (!problem.empty()) {
        std::fprintf(stderr, "mirelo-render: %s\nTry 'mirelo-render --help'.\n", problem.c_str());
        return 2;
    }
    std::string error;
    try {
        const RgbImage epi = EpipolarImage(lightField, request);
        // An image that is built and written gives 0; a failed write falls through with error set
        // by WriteImageFile.
        if (WriteImageFile(output, ScaleNearest(epi, EpiScale(epi.width, epi.height)), format, error)) return 0;
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the epipolar-plane image of " + output;
    }
    std::fprintf(stderr, "mirelo-render: %s\n", error.c_str());
    return 1;
}
