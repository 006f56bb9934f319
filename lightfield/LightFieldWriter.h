#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lightfield/LightFieldHeader.h"
#include "lightfield/Rgb8.h"

// Writes light field files without ever leaving a damaged one behind.
//
// A regular file (or a path that does not exist yet) is written into a
// temporary file beside it, ".<name>.XXXXXX", which is flushed, closed and
// renamed over the target only once every sample is in it. Until then the target keeps its
// old content; on any failure the temporary file goes and nothing else is
// touched. A new file gets the usual permissions (0666 less the umask), a
// replaced one keeps its permission bits. A symbolic link is followed, so the
// file it names is replaced and the link stays.
//
// A target that exists and is not a regular file (a character device, a FIFO,
// a terminal) is written directly, opened for appending so that nothing of it
// is truncated, and is never removed. Opening a FIFO waits for its reader, as any writer's
// does.
//
// Every failure returns false with a message that says what failed, names the
// path and gives the system's words ("cannot write out.lf: No space left on
// device").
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
    bool Fail(const std::string& what, int cause, std::string& error);
    bool Refuse(const std::string& why, std::string& error);

    std::string m_path;          // the target as given, for messages
    std::string m_target;        // what the temporary file is renamed to: the path, or the file its link names
    std::string m_temporary;     // empty when writing the target directly
    std::FILE* m_file = nullptr; // open while a file is in progress
    std::int64_t m_expected = 0; // samples the header's counts call for
    std::int64_t m_written = 0;  // samples written so far
};

// Writes a whole light field file through LightFieldWriter: the header, then
// count samples, which must be exactly the header's sample count.
bool WriteLightField(const std::string& path, const LightFieldHeader& header, const Rgb8* samples,
                     std::size_t count, std::string& error);
