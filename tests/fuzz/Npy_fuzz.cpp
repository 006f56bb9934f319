// Fuzzes the .npy importer: the header parser and the planning and reading
// of the array behind it.
//
// An input is the bytes of a .npy file. Whatever it holds, the header
// parser and the import either succeed with what the header says or fail
// with a message that names the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "import/ImportLightField.h"
#include "import/NpyFiles.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// One file per process, written again for each input.
const std::string& InputPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp ? tmp : "/tmp") + "/mirelo-fuzz-npy-" + std::to_string(getpid()) + ".npy";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NpyHeader header;
    std::string why;
    if (ParseNpyHeader(data, size, header, why)) {
        Require(header.dataOffset <= size && header.dataOffset <= kMaxNpyHeaderBytes, "the samples start in the file");
        Require(header.shape.size() <= 32, "the shape has at most 32 dimensions");
    } else {
        Require(!why.empty(), "a refused header says why");
    }

    // Arrays past a few megabytes take the fuzzer's time for nothing new.
    if (size > (4u << 20)) return 0;
    const std::string& path = InputPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    ImportOptions options;
    options.disparity = DisparityRange{0.0, 1.0};  // the estimate is another fuzzer's concern
    options.shear = false;
    ImportedLightField result;
    std::string error;
    if (ImportLightField(path, options, result, error)) {
        Require(result.sampleCount == std::size_t(result.header.sCount) * std::size_t(result.header.tCount) *
                                          std::size_t(result.header.uCount) * std::size_t(result.header.vCount),
                "the samples are the header's");
    } else {
        Require(error.find(path) != std::string::npos, "a failure names the file");
        Require(!result.samples, "a failed import holds no samples");
    }
    std::remove(path.c_str());
    return 0;
}
