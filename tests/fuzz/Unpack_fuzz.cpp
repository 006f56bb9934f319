// Fuzzes mirelo-pack --unpack and the pack that follows it: a light field
// file is taken apart into a folder of views, and the folder packed again
// must give the file back byte for byte. Where it cannot (a file the loader
// refuses, or one that no folder can carry), the unpack must refuse and
// leave nothing behind.
//
// An input is the bytes of a light field file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "import/FolderLayouts.h"
#include "import/ImportLightField.h"
#include "import/UnpackLightField.h"
#include "lightfield/LightFieldHeader.h"

namespace {

namespace fs = std::filesystem;

// Every view is a PNG file of its own: files of a few kilobytes and a few
// dozen views keep each run fast. A file past either is left out, unless a
// side has more cameras than a folder holds, which is refused before any
// view is written.
constexpr std::int64_t kMaxClaimedSampleBytes = std::int64_t(1) << 16;
constexpr std::int64_t kMaxCameras = 64;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A folder of this process's own, removed at exit.
struct WorkFolder {
    std::string path;
    WorkFolder() {
        path = (fs::temp_directory_path() / "mirelo-fuzz-unpack.XXXXXX").string();
        Require(::mkdtemp(path.data()) != nullptr, "a temporary folder");
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Whether a folder can carry the file: the loader takes it whole, with
// samples, finite header floats, at most a folder's cameras along a side
// and nothing past its samples.
bool Carriable(std::size_t size, const LightFieldHeader& h) {
    if (size < kLightFieldHeaderSize || CheckLightFieldCounts(h) != LightFieldCountsCheck::Valid) return false;
    const std::int64_t count = LightFieldSampleCount(h);
    if (count == 0 || size != kLightFieldHeaderSize + 3 * std::size_t(count)) return false;
    if (h.uCount > kMaxCamerasPerSide || h.vCount > kMaxCamerasPerSide) return false;
    for (float f :
         {h.refocusDivisor, h.refocusNumerator, h.focusScale, h.apertureScale, h.sShiftDivisor, h.tShiftDivisor})
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LightFieldHeader header;
    if (size >= kLightFieldHeaderSize) {
        unsigned char bytes[kLightFieldHeaderSize];
        std::memcpy(bytes, data, sizeof bytes);
        header = DecodeLightFieldHeader(bytes);
        if (CheckLightFieldCounts(header) == LightFieldCountsCheck::Valid) {
            const bool tooManyOnASide = header.uCount > kMaxCamerasPerSide || header.vCount > kMaxCamerasPerSide;
            if (3 * std::int64_t(LightFieldSampleCount(header)) > kMaxClaimedSampleBytes) return 0;
            if (!tooManyOnASide && std::int64_t(header.uCount) * header.vCount > kMaxCameras) return 0;
        }
    }

    static const WorkFolder folderOfOurOwn;
    const std::string& work = folderOfOurOwn.path;
    const std::string lf = work + "/in.lf";
    const std::string folder = work + "/views";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    {
        std::FILE* file = std::fopen(lf.c_str(), "wb");
        Require(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
                "the input written");
    }

    std::string error;
    if (!UnpackLightField(lf, folder, UnpackOptions{}, error)) {
        Require(!error.empty(), "a refusal says why");
        Require(!fs::exists(folder), "a refused unpack leaves no folder");
        Require(!Carriable(size, header), "a file a folder can carry is unpacked");
        return 0;
    }
    Require(Carriable(size, header), "only a file a folder can carry is unpacked");

    ImportOptions options;
    options.threads = 1;
    ImportedLightField imported;
    Require(ImportLightField(folder, options, imported, error), "the unpacked folder packs");
    unsigned char packedHeader[kLightFieldHeaderSize];
    EncodeLightFieldHeader(imported.header, packedHeader);
    Require(std::memcmp(packedHeader, data, kLightFieldHeaderSize) == 0, "the packed header is the file's");
    Require(imported.sampleCount * 3 == size - kLightFieldHeaderSize &&
                std::memcmp(imported.samples.get(), data + kLightFieldHeaderSize, imported.sampleCount * 3) == 0,
            "the packed samples are the file's");
    return 0;
}
