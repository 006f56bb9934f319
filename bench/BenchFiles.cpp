/*
 * Makes and caches the light fields and files the benchmarks read. A scratch directory under
 * TMPDIR is made on first use and removed with its files at exit. Each sample light field is
 * written there, loaded into huge pages and unlinked, and the loaded fields are kept per image
 * size behind a mutex. The 1 GB file is written once, block by block, into the same directory.
 * Camera-array folders go to a cache outside it that outlives the run and counts as complete only
 * once a marker follows every view.
 */
#include "BenchFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "SampleFile.h"
#include "SampleScene.h"
#include "import/ImageEncoding.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/LightFieldWriter.h"
#include "lightfield/SampleMemory.h"
#include "platform/memory/HugePages.h"

namespace {

// The benchmarks' scratch directory, removed with its files at exit.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mirelo-bench-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, hence pattern.data(); failing throws instead of
        // leaving an unusable path.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory at " + pattern);
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        // Errors are swallowed because this runs at exit, where a throwing destructor would
        // terminate.
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

ScratchDir& Scratch() {
    // A function-local static, so it is made on first call and its destructor removes the
    // directory at exit.
    static ScratchDir dir;
    return dir;
}

// The sample scene on grid, loaded into huge pages, as the viewer and
// mirelo-render hold their light fields.
std::unique_ptr<CLightField> LoadSample(const SampleGrid& grid) {
    const std::string path = Scratch().File("sample.lf");
    std::string error;
    if (!WriteSampleLightField(path, grid, error)) throw std::runtime_error(error);
    const SampleMemory previous = CurrentSampleMemory();
    // The huge-page allocator is swapped in only for this load; the previous allocator is put back
    // right after.
    UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});
    auto lf = std::make_unique<CLightField>(path);
    UseSampleMemory(previous);
    // The file is unlinked at once, so the scratch directory keeps no sample files between loads.
    std::remove(path.c_str());
    return lf;
}

}  // namespace

// Shares the cache entry with SampleOfImageSize of the default grid's sCount.
const CLightField& DefaultSample() { return SampleOfImageSize(SampleGrid{}.sCount); }

const CLightField& SampleOfImageSize(std::int32_t size) {
    static std::mutex mutex;
    static std::map<std::int32_t, std::unique_ptr<CLightField>> samples;
    const std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts an empty pointer for a new size; loading under the lock makes concurrent
    // callers wait instead of loading one size twice, and a load that throws leaves the entry
    // empty for a retry.
    std::unique_ptr<CLightField>& sample = samples[size];
    if (!sample) {
        SampleGrid grid;
        grid.sCount = grid.tCount = size;
        sample = LoadSample(grid);
    }
    return *sample;
}

const LargeFile& LargeLightFieldFile() {
    static const LargeFile file = [] {
        // 512 x 512 images on a 36 x 36 grid: 1,019,215,912 bytes.
        LightFieldHeader h;
        h.sCount = 512;
        h.tCount = 512;
        h.uCount = 36;
        h.vCount = 36;
        h.refocusDivisor = h.refocusNumerator = h.focusScale = h.apertureScale = 1.0f;
        h.sShiftDivisor = h.tShiftDivisor = 1.0f;
        // 512 * 512 * 36 * 36 = 339,738,624 samples, three bytes each on disk: 1,019,215,872 bytes
        // after the header.
        const std::int64_t samples = std::int64_t(h.sCount) * h.tCount * h.uCount * h.vCount;
        const LargeFile large{Scratch().File("large.lf"), std::int64_t(kLightFieldHeaderSize) + 3 * samples,
                              std::int32_t(samples)};

        // The samples: a byte pattern, one block of about 16 MB at a time.
        std::vector<Rgb8> block((std::size_t(16) << 20) / sizeof(Rgb8));
        // The block is filled once and written again and again, so every block of the file holds
        // the same bytes.
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        for (std::size_t i = 0; i < block.size() * sizeof(Rgb8); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
        LightFieldWriter writer;
        std::string error;
        bool ok = writer.Open(large.path, h, error);
        for (std::int64_t left = samples; ok && left > 0;) {
            // The last write is cut to the samples left; a failed write ends the loop, and the
            // error is thrown below.
            const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(block.size())));
            ok = writer.WriteSamples(block.data(), n, error);
            left -= std::int64_t(n);
        }
        if (!ok || !writer.Commit(error)) throw std::runtime_error(error);
        return large;
    }();
    return file;
}

namespace {

// The view of camera (row, column) with noise of up to 4 levels a channel,
// the same on every run.
std::vector<Rgb8> NoisyView(const SampleGrid& grid, int row, int column) {
    std::vector<Rgb8> view(std::size_t(grid.sCount) * std::size_t(grid.tCount));
    // The column is mirrored: column 0 renders the grid's last u index.
    RenderSampleImage(grid, grid.uCount - 1 - column, row, view.data());
    std::uint32_t state = std::uint32_t(row * grid.uCount + column) * 2654435761u + 1u;
    auto noisy = [&state](std::uint8_t value) {
        state = state * 1664525u + 1013904223u;
        // state >> 29 is 0..7, so the offset runs from -4 (0, bit 28 clear) to +4 (7, bit 28 set),
        // then is clamped to 0..255.
        return std::uint8_t(std::clamp(int(value) + int(state >> 29) - 4 + int((state >> 28) & 1), 0, 255));
    };
    for (Rgb8& p : view) p = Rgb8{noisy(p.r), noisy(p.g), noisy(p.b)};
    return view;
}

ViewFolder MakeCameraArrayFolder(int cameras, std::int32_t size) {
    const char* base = std::getenv("TMPDIR");
    ViewFolder folder;
    // The path depends only on cameras and size, so later runs with the same arguments reuse the
    // folder.
    folder.path = std::string(base && *base ? base : "/tmp") + "/mirelo-bench-cache/views-" + std::to_string(cameras) +
                  "x" + std::to_string(size);
    const SampleGrid grid{size, size, cameras, cameras};
    for (int row = 0; row < cameras; ++row)
        for (int column = 0; column < cameras; ++column) {
            char name[32];
            std::snprintf(name, sizeof name, "/out_%02d_%02d.png", row, column);
            folder.views.push_back(folder.path + name);
        }
    folder.sampleBytes = 3 * std::int64_t(size) * size * cameras * cameras;
    const std::string complete = folder.path + "/.complete";
    if (std::filesystem::exists(complete)) return folder;

    // Two threads render and write the views; the marker goes last.
    std::filesystem::create_directories(folder.path);
    std::atomic<std::size_t> next{0};
    std::string failure;
    std::mutex mutex;
    auto work = [&] {
        // Each thread takes the next index from the atomic counter, so each view is written by
        // exactly one thread.
        for (std::size_t i; (i = next++) < folder.views.size();) {
            const RgbImage view{size, size, NoisyView(grid, int(i) / cameras, int(i) % cameras)};
            std::string error;
            if (!WriteImageFile(folder.views[i], view, ImageFormat::Png, error)) {
                // Only the last failure is kept; the lock guards the string both threads may
                // write.
                std::lock_guard<std::mutex> lock(mutex);
                failure = error;
            }
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    if (!failure.empty()) throw std::runtime_error(failure);
    std::ofstream(complete) << "made by mirelo_bench\n";
    return folder;
}

}  // namespace

const ViewFolder& CameraArrayFolder(int cameras, std::int32_t size) {
    static std::map<std::pair<int, std::int32_t>, ViewFolder> folders;
    const auto key = std::make_pair(cameras, size);
    auto found = folders.find(key);
    // A folder that throws while being made is not inserted, so the next call tries again;
    // std::map nodes never move, so returned references stay valid.
    if (found == folders.end()) found = folders.emplace(key, MakeCameraArrayFolder(cameras, size)).first;
    return found->second;
}
