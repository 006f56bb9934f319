#include "SampleFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Renders the images of camera row v, u = 0 first, into row, spread over threads.
void RenderCameraRow(const SampleGrid& grid, std::int32_t v, unsigned threads, std::vector<Rgb8>& row)
{
    const std::size_t imageSize = std::size_t(grid.sCount) * std::size_t(grid.tCount);
    const auto work = [&](unsigned first) {
        for (std::int32_t u = std::int32_t(first); u < grid.uCount; u += std::int32_t(threads))
            RenderSampleImage(grid, u, v, row.data() + std::size_t(u) * imageSize);
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < threads; ++k)
        helpers.emplace_back(work, k);
    work(0);
    for (std::thread& h : helpers)
        h.join();
}

} // namespace

bool WriteSampleLightField(const std::string& path, const SampleGrid& grid, std::string& error)
{
    const auto fail = [&](const char* what) {
        error = std::string(what) + " " + path + ": " + std::strerror(errno);
        return false;
    };

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return fail("cannot create");

    // Header.
    unsigned char header[kLightFieldHeaderSize];
    EncodeLightFieldHeader(SampleHeader(grid), header);
    bool written = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;

    // One row of cameras at a time: v is the slowest axis of the file.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Rgb8> row(std::size_t(grid.sCount) * std::size_t(grid.tCount) * std::size_t(grid.uCount));
    for (std::int32_t v = 0; written && v < grid.vCount; ++v) {
        RenderCameraRow(grid, v, threads, row);
        written = std::fwrite(row.data(), sizeof(Rgb8), row.size(), file.get()) == row.size();
    }

    // Closing flushes the last row, so its result counts too.
    if (written)
        written = std::fclose(file.release()) == 0;
    if (!written) {
        const int cause = errno;
        file.reset();
        std::remove(path.c_str());
        errno = cause;
        return fail("cannot write");
    }
    return true;
}
