/*
 * Builds a grey PNG in memory and writes it in binary. The 8-byte signature comes first, then an
 * IHDR chunk holding the width and height, one IDAT chunk holding the deflated rows, and an empty
 * IEND chunk, each framed by PutChunk. CompressedRows feeds the same all-zero row into a single
 * deflate stream once per row, then finishes that stream.
 */
#include "BlackPng.h"

#include <fstream>
#include <vector>

#include <zlib.h>

namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
    // Most significant byte first: 5000 (0x1388) becomes 00 00 13 88.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, std::uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, so the two are joined before
    // hashing.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBigEndian(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// The zlib stream of rows rows of width zero bytes, each after its filter byte (0).
std::string CompressedRows(std::uint32_t width, std::uint32_t rows) {
    // One filter byte of 0, then width zero pixels; the size_t cast keeps width + 1 from wrapping.
    std::vector<unsigned char> row(std::size_t(width) + 1, 0);
    std::string out;
    z_stream z{};
    // If init fails, the stream is empty and the IDAT chunk carries no data.
    if (deflateInit(&z, 9) != Z_OK) return out;
    unsigned char buffer[1 << 16];
    // Runs rows + 1 times: the extra last pass gives no input and only finishes the stream, so
    // rows of 0 still makes a complete stream.
    for (std::uint32_t r = 0; r <= rows; ++r) {
        const bool last = r == rows;
        z.next_in = row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        // Deflate may have more pending output than one buffer holds, so it repeats until a call
        // leaves room in the buffer.
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace

bool WriteBlackPng(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter method, not interlaced
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", CompressedRows(width, rows));
    PutChunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    return bool(out.flush());
}
