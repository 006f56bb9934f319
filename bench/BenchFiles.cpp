#include "BenchFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "SampleFile.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"

namespace {

// The benchmarks' scratch directory, removed with its files at exit.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mirelo-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch directory at " + pattern);
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

ScratchDir& Scratch()
{
    static ScratchDir dir;
    return dir;
}

} // namespace

const CLightField& DefaultSample()
{
    static const std::unique_ptr<CLightField> sample = [] {
        const std::string path = Scratch().File("sample.lf");
        std::string error;
        if (!WriteSampleLightField(path, SampleGrid{}, error))
            throw std::runtime_error(error);
        auto lf = std::make_unique<CLightField>(path);
        std::remove(path.c_str());
        return lf;
    }();
    return *sample;
}

const LargeFile& LargeLightFieldFile()
{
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

        std::FILE* f = std::fopen(large.path.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot create " + large.path);
        unsigned char header[kLightFieldHeaderSize];
        EncodeLightFieldHeader(h, header);
        bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
        // The samples: a byte pattern, one 16 MB block at a time.
        std::vector<unsigned char> block(std::size_t(16) << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
        for (std::int64_t left = 3 * samples; ok && left > 0;) {
            const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(block.size())));
            ok = std::fwrite(block.data(), 1, n, f) == n;
            left -= std::int64_t(n);
        }
        ok = std::fclose(f) == 0 && ok;
        if (!ok)
            throw std::runtime_error("cannot write " + large.path);
        return large;
    }();
    return file;
}
