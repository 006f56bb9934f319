/*
 * Reads NumPy .npy files for import. ParseNpyHeader checks the magic, version and length fields,
 * then hands the dict text to ParseDict, which walks it with DictReader and fills an NpyHeader.
 * PlanNpyFile opens the file, parses the header from its first bytes, checks the file size against
 * shape times element size, infers the axis roles and passes an NpyViews to PlanArrayViews.
 * NpyViews owns the open descriptor from then on; its ReadRaw later reads one view at a time with
 * pread, using strides derived from the header's order.
 */
#include "import/NpyFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "lightfield/OpenRegularFile.h"

namespace {

// A cursor over the dict literal, which numpy writes as
// {'descr': '<u2', 'fortran_order': False, 'shape': (9, 9, 512, 512, 3), }
class DictReader {
public:
    // The cursor only moves forward and never passes m_end. Every reading method first skips
    // spaces and tabs, but not newlines.
    DictReader(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    void Space() {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t')) ++m_at;
    }
    // Take moves past c only when c is there; Peek never moves past it.
    bool Take(char c) {
        Space();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool Peek(char c) {
        Space();
        return m_at < m_end && *m_at == c;
    }
    // A string literal in single or double quotes, without escapes.
    bool String(std::string& text) {
        Space();
        if (m_at >= m_end || (*m_at != '\'' && *m_at != '"')) return false;
        const char quote = *m_at++;
        const char* start = m_at;
        while (m_at < m_end && *m_at != quote) {
            if (*m_at == '\\') return false;
            ++m_at;
        }
        if (m_at >= m_end) return false;
        text.assign(start, m_at);
        ++m_at;
        return true;
    }
    // Only a prefix is matched: "Truex" takes "True", and the "x" left over then fails the dict's
    // closing checks.
    bool Word(const char* word) {
        Space();
        const std::size_t n = std::strlen(word);
        if (std::size_t(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0) return false;
        m_at += n;
        return true;
    }
    // A non-negative integer of at most 18 digits, so that it fits.
    bool Integer(std::int64_t& value) {
        Space();
        const char* start = m_at;
        value = 0;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9' && m_at - start < 18) value = value * 10 + (*m_at++ - '0');
        return m_at > start && (m_at >= m_end || *m_at < '0' || *m_at > '9');
    }
    bool AtEnd() {
        Space();
        return m_at == m_end;
    }

private:
    const char* m_at;
    const char* m_end;
};

// "<u2" gives UInt16, little-endian; ">f8" gives Float64, big-endian; "|u1" gives UInt8. "|u2" and
// "<i2" are refused. "<u1" and ">u1" are accepted, since reversing one byte changes nothing.
bool ParseDescr(const std::string& descr, NpyHeader& header) {
    static const std::pair<const char*, SampleType> kTypes[] = {
        {"u1", SampleType::UInt8},
        {"u2", SampleType::UInt16},
        {"f4", SampleType::Float32},
        {"f8", SampleType::Float64},
    };
    if (descr.size() != 3) return false;
    const char order = descr[0];
    if (order != '<' && order != '>' && order != '|') return false;
    for (const auto& [code, type] : kTypes) {
        if (descr.compare(1, 2, code) != 0) continue;
        // Bytes have no order; wider elements must say theirs.
        if (order == '|' && type != SampleType::UInt8) return false;
        header.type = type;
        header.bigEndian = order == '>';
        return true;
    }
    return false;
}

// Each of the three keys must appear once; a repeat falls through to the last branch. A trailing
// comma is allowed, because the loop checks for '}' after each comma. An empty dict passes the
// loop and is then refused for its missing keys.
bool ParseDict(const char* begin, const char* end, NpyHeader& header, std::string& why) {
    DictReader in(begin, end);
    if (!in.Take('{')) {
        why = "its header is no dict";
        return false;
    }
    bool haveDescr = false, haveOrder = false, haveShape = false;
    while (!in.Peek('}')) {
        std::string key;
        if (!in.String(key) || !in.Take(':')) {
            why = "its header's dict is malformed";
            return false;
        }
        if (key == "descr" && !haveDescr) {
            std::string descr;
            if (!in.String(descr)) {
                why = "its header's descr is no string";
                return false;
            }
            if (!ParseDescr(descr, header)) {
                why = "it holds elements of type '" + descr +
                      "'; the importer reads uint8, uint16, float32 and float64 arrays";
                return false;
            }
            haveDescr = true;
        } else if (key == "fortran_order" && !haveOrder) {
            if (in.Word("True"))
                header.fortranOrder = true;
            else if (in.Word("False"))
                header.fortranOrder = false;
            else {
                why = "its header's fortran_order is neither True nor False";
                return false;
            }
            haveOrder = true;
        } else if (key == "shape" && !haveShape) {
            if (!in.Take('(')) {
                why = "its header's shape is no tuple";
                return false;
            }
            header.shape.clear();
            while (!in.Peek(')')) {
                std::int64_t d = 0;
                // Stops before a 33rd dimension. "()" gives an empty shape and "(9,)" a shape of
                // one dimension.
                if (header.shape.size() == 32 || !in.Integer(d)) {
                    why = "its header's shape is malformed";
                    return false;
                }
                header.shape.push_back(d);
                // A missing comma ends the tuple, so "(3 4)" reads 3 and then fails the ')' check
                // at the 4.
                if (!in.Take(',')) break;
            }
            if (!in.Take(')')) {
                why = "its header's shape is malformed";
                return false;
            }
            haveShape = true;
        } else {
            why = "its header has " + std::string(key == "descr" || key == "shape" || key == "fortran_order"
                                                      ? "the key '" + key + "' twice"
                                                      : "an unknown key '" + key + "'");
            return false;
        }
        if (!in.Take(',')) break;
    }
    // The caller's end excludes the final newline, and AtEnd skips the space padding before it.
    if (!in.Take('}') || !in.AtEnd()) {
        why = "its header's dict is malformed";
        return false;
    }
    if (!haveDescr || !haveOrder || !haveShape) {
        // Only the first missing key is named, in the order descr, fortran_order, shape.
        why = std::string("its header lacks ") + (!haveDescr ? "descr" : !haveOrder ? "fortran_order" : "shape");
        return false;
    }
    return true;
}

// Reads count bytes at offset; false when the file ends first.
bool ReadAt(int fd, std::int64_t offset, unsigned char* into, std::size_t count, std::string& why) {
    // pread leaves the descriptor's file offset alone. A short read continues from where it
    // stopped, EINTR retries, and a zero return means the file ended.
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            why = "it ends before its samples do";
            return false;
        }
        into += n;
        offset += n;
        count -= std::size_t(n);
    }
    return true;
}

class NpyViews : public ArrayViews {
public:
    // Strides are counted in elements. For shape (9,9,512,512,3) in C order they are 7077888,
    // 786432, 1536, 3, 1; in Fortran order they are 1, 9, 81, 41472, 21233664. They are then
    // stored by role rather than by file axis.
    NpyViews(const std::string& path, const NpyHeader& header, const ArrayShape& shape, int fd)
        : ArrayViews(path, header.type, shape), m_header(header), m_fd(fd) {
        const std::size_t rank = shape.dims.size();
        std::vector<std::int64_t> strides(rank, 1);
        if (header.fortranOrder)
            for (std::size_t i = 1; i < rank; ++i) strides[i] = strides[i - 1] * shape.dims[i - 1];
        else
            for (std::size_t i = rank - 1; i-- > 0;) strides[i] = strides[i + 1] * shape.dims[i + 1];
        for (std::size_t i = 0; i < rank; ++i) {
            // A role the array lacks keeps stride 0 and size 1, so a 4-D array reads as one
            // channel.
            m_stride[int(shape.roles[i])] = strides[i];
            m_size[int(shape.roles[i])] = shape.dims[i];
        }
    }
    // The descriptor was handed over at construction, so it is closed here and nowhere else.
    ~NpyViews() override { ::close(m_fd); }

protected:
    // Fills raw as interleaved samples, y then x then channel, whatever the file's order.
    // Big-endian samples are reversed into little-endian order.
    bool ReadRaw(std::int32_t row, std::int32_t column, RawView& raw, std::string& error) const override {
        const std::int64_t height = m_size[2], width = m_size[3], channels = m_size[4];
        const std::int64_t sy = m_stride[2], sx = m_stride[3], sc = m_stride[4];
        const std::size_t size = SampleSize(m_header.type);
        raw.strideY = width * channels;
        raw.strideX = channels;
        raw.strideC = 1;
        raw.bytes.resize(std::size_t(height * width * channels) * size);
        // The element index of sample (0, 0, 0) of the view at (row, column).
        const std::int64_t base = row * m_stride[0] + column * m_stride[1];
        // Reads whole image rows where they lie close, else each pixel,
        // else each sample: the gaps between are other views'.
        const std::int64_t rowSpan = (width - 1) * sx + (channels - 1) * sc + 1;
        const std::int64_t pixelSpan = (channels - 1) * sc + 1;
        // 4 << 20 is 4 MiB, the most one span read may buffer.
        constexpr std::int64_t kMaxSpanBytes = 4 << 20;
        std::vector<unsigned char> span;
        std::string why;
        // Reads the samples from first to first + count - 1 and keeps those
        // of pixels x0 to x1 - 1 of image row y.
        auto gather = [&](std::int64_t first, std::int64_t count, std::int64_t y, std::int64_t x0, std::int64_t x1) {
            // span is reused across calls, so it only reallocates when a larger span comes along.
            span.resize(std::size_t(count) * size);
            if (!ReadAt(m_fd, std::int64_t(m_header.dataOffset) + first * std::int64_t(size), span.data(), span.size(),
                        why))
                return false;
            for (std::int64_t x = x0; x < x1; ++x)
                for (std::int64_t c = 0; c < channels; ++c) {
                    // The sample's index relative to the span's first element.
                    const std::int64_t from = base + y * sy + x * sx + c * sc - first;
                    unsigned char* to = &raw.bytes[std::size_t((y * width + x) * channels + c) * size];
                    std::memcpy(to, &span[std::size_t(from) * size], size);
                    if (m_header.bigEndian) std::reverse(to, to + size);
                }
            return true;
        };
        bool ok = true;
        for (std::int64_t y = 0; y < height && ok; ++y) {
            if (rowSpan * std::int64_t(size) <= kMaxSpanBytes) {
                ok = gather(base + y * sy, rowSpan, y, 0, width);
                continue;
            }
            for (std::int64_t x = 0; x < width && ok; ++x) {
                if (pixelSpan * std::int64_t(size) <= kMaxSpanBytes) {
                    ok = gather(base + y * sy + x * sx, pixelSpan, y, x, x + 1);
                    continue;
                }
                for (std::int64_t c = 0; c < channels && ok; ++c) {
                    unsigned char* to = &raw.bytes[std::size_t((y * width + x) * channels + c) * size];
                    const std::int64_t at = base + y * sy + x * sx + c * sc;
                    ok = ReadAt(m_fd, std::int64_t(m_header.dataOffset) + at * std::int64_t(size), to, size, why);
                    if (ok && m_header.bigEndian) std::reverse(to, to + size);
                }
            }
        }
        // The loops stop at the first failed read, and only that read's reason is reported.
        if (!ok) error = "cannot read " + Path() + ": " + why;
        return ok;
    }

private:
    NpyHeader m_header;
    int m_fd;
    std::int64_t m_stride[5] = {0, 0, 0, 0, 0};
    std::int64_t m_size[5] = {1, 1, 1, 1, 1};
};

}  // namespace

// Bytes 6 and 7 are the version. The header length is little-endian in 2 bytes for version 1, and
// in 4 bytes for versions 2 and 3. For example, bytes 0x76 and 0x00 in version 1 mean 118 bytes,
// so the samples start at 128.
bool ParseNpyHeader(const unsigned char* bytes, std::size_t size, NpyHeader& header, std::string& why) {
    static const unsigned char kMagic[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    // Checking size first keeps the memcmp and the reads of bytes 6 to 9 inside the buffer.
    if (size < 10 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        why = "it does not start as a .npy file does";
        return false;
    }
    const unsigned major = bytes[6], minor = bytes[7];
    if (major < 1 || major > 3 || minor != 0) {
        why = "it is a .npy file of version " + std::to_string(major) + "." + std::to_string(minor) +
              ", which the importer does not know";
        return false;
    }
    std::size_t start = 10, length = std::size_t(bytes[8]) | std::size_t(bytes[9]) << 8;
    if (major > 1) {
        if (size < 12) {
            why = "its header is cut short";
            return false;
        }
        start = 12;
        length |= std::size_t(bytes[10]) << 16 | std::size_t(bytes[11]) << 24;
    }
    // Written as a subtraction so that start + length cannot overflow. A version 2 length of 70000
    // is refused here.
    if (length > kMaxNpyHeaderBytes - start) {
        why = "its header says it is " + std::to_string(length) + " bytes long";
        return false;
    }
    if (size < start + length) {
        why = "its header is cut short";
        return false;
    }
    const char* text = reinterpret_cast<const char*>(bytes + start);
    // The newline must come last; it is left out of the printable check and out of the dict text.
    if (length == 0 || text[length - 1] != '\n') {
        why = "its header does not end in a newline";
        return false;
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] < 0x20 || text[i] > 0x7e) {
            why = "its header holds a byte that is no printable ASCII";
            return false;
        }
    }
    // Reset so that fields the dict does not set keep their defaults.
    header = NpyHeader{};
    if (!ParseDict(text, text + length - 1, header, why)) return false;
    header.dataOffset = start + length;
    return true;
}

bool PlanNpyFile(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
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
    // Reads at most kMaxNpyHeaderBytes, or the whole file when it is smaller. An empty file reads
    // nothing and is then refused by ParseNpyHeader.
    std::vector<unsigned char> head(std::min<std::size_t>(kMaxNpyHeaderBytes, std::size_t(fileSize)));
    if (!ReadAt(fd, 0, head.data(), head.size(), why)) return fail(why);
    NpyHeader header;
    if (!ParseNpyHeader(head.data(), head.size(), header, why)) return fail(why);

    ArrayShape shape;
    shape.dims = header.shape;
    // Every dimension and their product with the element size must fit, and
    // the file must hold exactly that many bytes after its header.
    std::int64_t bytes = std::int64_t(SampleSize(header.type));
    // Dimensions are never negative, because Integer reads no sign. A zero dimension makes the
    // total 0 bytes. Shape (9,9,512,512,3) of uint16 gives 127401984 bytes.
    for (std::int64_t d : shape.dims) {
        if (d != 0 && bytes > std::numeric_limits<std::int64_t>::max() / d)
            return fail("the dimensions of its array (" + ShapeText(shape.dims) + ") overflow");
        bytes *= d;
    }
    const std::int64_t held = std::int64_t(fileSize) - std::int64_t(header.dataOffset);
    // Trailing bytes are refused as well as missing ones.
    if (held != bytes)
        return fail("its header says " + ShapeText(shape.dims) + " elements of " +
                    std::to_string(SampleSize(header.type)) + " bytes, " + std::to_string(bytes) +
                    " bytes, but the file holds " + std::to_string(held) + " after the header");
    if (!InferAxes(shape, options.axes, why)) {
        // A reason that starts with "--axes" blames the option, and is then reported without the
        // "its array" prefix.
        plan.optionAtFault = why.compare(0, 6, "--axes") == 0;
        if (why.find("could not tell") != std::string::npos) why += ": give them with --axes, e.g. --axes vuyxc";
        return fail(plan.optionAtFault ? why : "its array " + why);
    }
    plan.layout = ImportLayout::Npy;
    // From here the descriptor belongs to views, so it is not closed on this path.
    auto views = std::make_shared<NpyViews>(path, header, shape, fd);
    return PlanArrayViews(path, shape, views, plan, error);
}
