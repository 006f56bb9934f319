/*
 * Builds light field files for tests. LightFieldBytes encodes the header into its fixed-size block
 * and then appends three colour bytes per sample, with s varying fastest and v slowest. WriteFile
 * puts the bytes on disk and throws std::runtime_error when the file cannot be opened or fully
 * written.
 */
#include "TestLightFields.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

std::vector<unsigned char> LightFieldBytes(const LightFieldHeader& header, const SampleColour& colour) {
    std::vector<unsigned char> bytes(kLightFieldHeaderSize);
    unsigned char head[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, head);
    std::copy(head, head + kLightFieldHeaderSize, bytes.begin());
    for (int v = 0; v < header.vCount; ++v)
        for (int u = 0; u < header.uCount; ++u)
            for (int t = 0; t < header.tCount; ++t)
                for (int s = 0; s < header.sCount; ++s) {
                    const Rgb8 c = colour(s, t, u, v);
                    bytes.insert(bytes.end(), {c.r, c.g, c.b});
                }
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    // An empty vector skips fwrite, so its possibly null data pointer is never passed. The file is
    // closed before any throw.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!ok) throw std::runtime_error("short write to " + path);
}
