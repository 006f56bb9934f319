#include "BenchFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "SampleFile.h"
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
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory at " + pattern);
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

}  // namespace

const CLightField& DefaultSample() {
    static const std::unique_ptr<CLightField> sample = [] {
        const std::string path = Scratch().File("sample.lf");
        std::string error;
        if (!WriteSampleLightField(path, SampleGrid{}, error)) throw std::runtime_error(error);
        // In huge pages, as the viewer and mirelo-render hold their light fields.
        const SampleMemory previous = CurrentSampleMemory();
        UseSampleMemory(SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages});
        auto lf = std::make_unique<CLightField>(path);
        UseSampleMemory(previous);
        std::remove(path.c_str());
        return lf;
    }();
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
        const std::int64_t samples = std::int64_t(h.sCount) * h.tCount * h.uCount * h.vCount;
        const LargeFile large{Scratch().File("large.lf"), std::int64_t(kLightFieldHeaderSize) + 3 * samples,
                              std::int32_t(samples)};

        // The samples: a byte pattern, one block of about 16 MB at a time.
        std::vector<Rgb8> block((std::size_t(16) << 20) / sizeof(Rgb8));
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        for (std::size_t i = 0; i < block.size() * sizeof(Rgb8); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
        LightFieldWriter writer;
        std::string error;
        bool ok = writer.Open(large.path, h, error);
        for (std::int64_t left = samples; ok && left > 0;) {
            const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(block.size())));
            ok = writer.WriteSamples(block.data(), n, error);
            left -= std::int64_t(n);
        }
        if (!ok || !writer.Commit(error)) throw std::runtime_error(error);
        return large;
    }();
    return file;
}
