/*
 * Reads a PFM image into one float per pixel. A bounded slice at the file's start is parsed into
 * the kind, width, height and scale fields. The rest of the file must be exactly the size those
 * fields imply. The sample bytes are then read in full and rebuilt into floats, in the byte order
 * that the scale's sign names. A colour image keeps only its first channel.
 */
#include "import/PfmFile.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "lightfield/NumberText.h"
#include "lightfield/OpenRegularFile.h"

namespace {

// 16 << 20 is 16,777,216 pixels, for example 4096 x 4096. The header is looked for only in the
// first kMaxHeader bytes, or in the whole file when it is shorter.
constexpr std::int64_t kMaxPixels = 16 << 20;
constexpr std::size_t kMaxHeader = 256;

// The next whitespace-separated field of header from at, which must end in
// one whitespace character.
bool Field(const std::string& header, std::size_t& at, std::string& field) {
    while (at < header.size() && std::isspace(static_cast<unsigned char>(header[at]))) ++at;
    const std::size_t start = at;
    while (at < header.size() && !std::isspace(static_cast<unsigned char>(header[at]))) ++at;
    // A field fails when it is empty, or when it runs to the end of the read slice with no
    // whitespace after it, so a header that does not fit within kMaxHeader bytes is refused.
    if (at == start || at >= header.size()) return false;
    field = header.substr(start, at - start);
    ++at;  // the one whitespace character after it
    return true;
}

bool Whole(const std::string& text, std::int64_t& value) {
    // Nine digits at most keeps value below 10^9, so it cannot overflow. Signs, spaces and zero
    // are refused: "+512" and "0" both give false.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value > 0;
}

}  // namespace

bool ReadPfmSamples(const std::string& path, std::vector<float>& samples, std::string& error) {
    std::string why;
    std::uint64_t fileSize = 0;
    const int fd = OpenRegularFile(path, fileSize, why);
    if (fd < 0) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    auto fail = [&](const std::string& reason) {
        ::close(fd);
        error = path + ": " + reason;
        return false;
    };
    std::string header(std::min<std::size_t>(kMaxHeader, std::size_t(fileSize)), '\0');
    if (::pread(fd, &header[0], header.size(), 0) != ssize_t(header.size())) return fail("cannot read its header");

    std::size_t at = 0;
    std::string kind, width, height, scale;
    if (!Field(header, at, kind) || (kind != "Pf" && kind != "PF") || !Field(header, at, width) ||
        !Field(header, at, height) || !Field(header, at, scale))
        return fail("it is no PFM image (Pf or PF, width, height, scale)");
    std::int64_t w = 0, h = 0;
    // Dividing, not multiplying, keeps the check itself from overflowing. With h = 4096,
    // kMaxPixels / h is 4096, so w may be at most 4096.
    if (!Whole(width, w) || !Whole(height, h) || w > kMaxPixels / h)
        return fail("its size " + width + " x " + height + " is not one of up to 16 M pixels");
    // Read as the file writes it, with a decimal point whatever the locale.
    double factor = 0.0;
    // factor == factor is false only for NaN. Only the scale's sign is used below; its magnitude
    // is never applied to the samples.
    if (ReadNumber(scale, factor) != NumberRead::Ok || factor == 0.0 || !(factor == factor))
        return fail("its scale '" + scale + "' is no number other than 0");
    const int channels = kind == "PF" ? 3 : 1;
    const std::int64_t bytes = 4 * channels * w * h;
    // at now points just past the whitespace after the scale, where the samples begin. For
    // "Pf\n512 512\n-1.0\n", at is 16 and bytes is 4 x 512 x 512 = 1,048,576, so the file must
    // hold exactly 1,048,592 bytes.
    if (std::int64_t(fileSize) - std::int64_t(at) != bytes)
        return fail("its header says " + std::to_string(bytes) + " bytes of samples, but it holds " +
                    std::to_string(std::int64_t(fileSize) - std::int64_t(at)));

    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    std::size_t done = 0;
    while (done < raw.size()) {
        // pread may return fewer bytes than asked, so the loop resumes at the offset reached. It
        // retries when a signal interrupts the read, and treats a zero return as the end of the
        // file arriving early.
        const ssize_t n = ::pread(fd, raw.data() + done, raw.size() - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "it ends before its samples do");
        done += std::size_t(n);
    }
    ::close(fd);
    // A negative scale: little-endian samples; positive: big-endian.
    const bool little = factor < 0.0;
    samples.resize(std::size_t(w * h));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Each pixel takes channels x 4 bytes, so in a PF image pixel i starts at byte 12 i and
        // only its first channel is read.
        const unsigned char* p = &raw[i * std::size_t(channels) * 4];
        const std::uint32_t bits = little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                                std::uint32_t(p[3]) << 24
                                          : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
                                                std::uint32_t(p[0]) << 24;
        // The assembled bits are copied into the float, not converted, so the 32 bits are
        // reinterpreted as a float.
        std::memcpy(&samples[i], &bits, 4);
    }
    return true;
}
