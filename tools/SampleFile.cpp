#include "SampleFile.h"

#include <algorithm>
#include <new>
#include <system_error>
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
    // The images that a helper the system would not start was to render
    // fall to the calling thread: fewer threads, the same images.
    std::vector<std::thread> helpers;
    unsigned started = 1;
    try {
        helpers.reserve(threads - 1);
        for (; started < threads; ++started) helpers.emplace_back(work, started);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (unsigned k = 0; k < threads; ++k)
        if (k == 0 || k >= started) work(k);
    for (std::thread& h : helpers) h.join();
}

}  // namespace

bool WriteSampleLightField(const std::string& path, const SampleGrid& grid, std::string& error) {
    LightFieldWriter writer;
    if (!writer.Open(path, SampleHeader(grid), error)) return false;

    // One row of cameras at a time: v is the slowest axis of the file.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Rgb8> row;
    try {
        row.resize(std::size_t(grid.sCount) * std::size_t(grid.tCount) * std::size_t(grid.uCount));
    } catch (const std::bad_alloc&) {
        writer.Discard();
        error = "not enough memory to render a row of cameras for " + path;
        return false;
    }
    for (std::int32_t v = 0; v < grid.vCount; ++v) {
        RenderCameraRow(grid, v, threads, row);
        if (!writer.WriteSamples(row.data(), row.size(), error)) return false;
    }
    return writer.Commit(error);
}
