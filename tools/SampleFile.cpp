#include "SampleFile.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "lightfield/LightFieldWriter.h"

namespace {

// Renders the images of camera row v, u = 0 first, into row, spread over threads.
void RenderCameraRow(const SampleGrid& grid, std::int32_t v, unsigned threads, std::vector<Rgb8>& row) {
    const std::size_t imageSize = std::size_t(grid.sCount) * std::size_t(grid.tCount);
    const auto work = [&](unsigned first) {
        for (std::int32_t u = std::int32_t(first); u < grid.uCount; u += std::int32_t(threads))
            RenderSampleImage(grid, u, v, row.data() + std::size_t(u) * imageSize);
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < threads; ++k) helpers.emplace_back(work, k);
    work(0);
    for (std::thread& h : helpers) h.join();
}

}  // namespace

bool WriteSampleLightField(const std::string& path, const SampleGrid& grid, std::string& error) {
    LightFieldWriter writer;
    if (!writer.Open(path, SampleHeader(grid), error)) return false;

    // One row of cameras at a time: v is the slowest axis of the file.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Rgb8> row(std::size_t(grid.sCount) * std::size_t(grid.tCount) * std::size_t(grid.uCount));
    for (std::int32_t v = 0; v < grid.vCount; ++v) {
        RenderCameraRow(grid, v, threads, row);
        if (!writer.WriteSamples(row.data(), row.size(), error)) return false;
    }
    return writer.Commit(error);
}
