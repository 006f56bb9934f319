#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"
#include "lightfield/SafeFileWriter.h"

// Writes light field files without ever leaving a damaged one behind, through
// SafeFileWriter: a regular target is replaced only once the file is
// complete, a device or FIFO is written in place and never removed, and every
// failure says what failed in the system's words ("cannot write out.lf: No
// space left on device").
//
// The samples may come in pieces, so that a large file never has to be in
// memory at once:
//
//     LightFieldWriter writer;
//     if (!writer.Open(path, header, error)) ...
//     for each piece: if (!writer.WriteSamples(piece, count, error)) ...
//     if (!writer.Commit(error)) ...
class LightFieldWriter {
public:
    LightFieldWriter() = default;
    ~LightFieldWriter();  // discards the temporary file unless committed

    LightFieldWriter(const LightFieldWriter&) = delete;
    LightFieldWriter& operator=(const LightFieldWriter&) = delete;

    // Starts a file at path and writes header. Refuses a header with a
    // negative count or more than kMaxLightFieldSampleBytes sample bytes.
    bool Open(const std::string& path, const LightFieldHeader& header, std::string& error);

    // Appends count samples in file order. Refuses (and discards the file)
    // when they go beyond the header's sample count.
    bool WriteSamples(const Rgb8* samples, std::size_t count, std::string& error);

    // Completes the file: exactly the header's sample count must have been
    // written. The target holds the new file only once this succeeds.
    bool Commit(std::string& error);

    // Abandons the file: the temporary file goes and the target stays as it
    // was. A direct target keeps what was already written to it.
    void Discard();

private:
    bool Refuse(const std::string& why, std::string& error);

    std::string m_path;  // the target as given, for messages
    SafeFileWriter m_file;
    std::int64_t m_expected = 0;  // samples the header's counts call for
    std::int64_t m_written = 0;   // samples written so far
};

// Writes a whole light field file through LightFieldWriter: the header, then
// count samples, which must be exactly the header's sample count.
bool WriteLightField(const std::string& path, const LightFieldHeader& header, const Rgb8* samples, std::size_t count,
                     std::string& error);
