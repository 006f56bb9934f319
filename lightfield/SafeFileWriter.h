#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lightfield/TemporaryFiles.h"

// Writes a file so that a failure never leaves a damaged one behind and never
// harms a file the program did not create.
//
// A regular file (or a path that does not exist yet) is written into a
// temporary file beside it, ".<name>.XXXXXX", which is flushed, closed and
// renamed over the target only by Commit. Until then the target keeps its
// old content; on any failure, or on SIGINT, SIGTERM or SIGHUP once the
// program has installed their cleanup (TemporaryFiles.h), the temporary file
// goes and nothing else is touched. A name too long to take the eight bytes
// more is shortened in the temporary name. A new file gets the usual
// permissions (0666 less the umask), a replaced one keeps its permission
// bits. A symbolic link is followed, so the file it names is replaced and the
// link stays.
//
// A target that exists and is not a regular file (a character device, a FIFO,
// a terminal) is written directly, opened for appending so that nothing of it
// is truncated, and is never removed. Opening a FIFO waits for its reader, as
// any writer's does.
//
// Every failure returns false with a message that says what failed, names the
// path and gives the system's words ("cannot write out.png: No space left on
// device"), and discards what was written.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();  // discards the temporary file unless committed

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool Write(const void* data, std::size_t size, std::string& error);
    // Moves the write position to offset bytes from the file's start, for
    // formats that fill in a size or an index once the rest is written. A
    // direct target that cannot seek (a FIFO, a terminal) fails.
    bool Seek(std::int64_t offset, std::string& error);
    // Whether WriteAt can be used: the file is a temporary one, which takes
    // bytes at any offset; a direct target (a FIFO, a device) takes them
    // only in order, through Write.
    bool CanWriteAt() const { return m_file != nullptr && !m_temporary.empty(); }
    // Starts the writing to disk of size bytes at offset of a file that
    // CanWriteAt, without waiting for it. Renaming a file over another waits
    // on some file systems (ext4) until its bytes are on their way to disk:
    // a large file handed over piece by piece as it is made is then mostly
    // there. Only a hint: nothing fails.
    void StartWriteback(std::int64_t offset, std::int64_t size) const;
    // Writes size bytes at offset bytes from the start of a file that
    // CanWriteAt, leaving the write position alone; for a file written in
    // pieces in any order, never with Write. Several threads may call it at
    // once, on pieces apart. A failure says so in error but keeps the file,
    // as the other threads may be writing yet: the owner discards it once
    // they are done.
    bool WriteAt(const void* data, std::size_t size, std::int64_t offset, std::string& error) const;
    // Completes the file's bytes without placing it: flushed and closed, its
    // temporary file kept until Commit or Discard. A program that writes
    // several files finishes them all before it commits any, so that a
    // failure in one leaves every target as it was. Holds no open file.
    bool Finish(std::string& error);
    // Completes the file (finishing it first when that is still to do): the
    // target holds it only once this succeeds.
    bool Commit(std::string& error);
    // Abandons the file: the temporary file goes and the target stays as it
    // was. A direct target keeps what was already written to it.
    void Discard();

    bool IsOpen() const { return m_file != nullptr; }

private:
    // Discards the file and reports "<what> <path>: <the system's words for cause>".
    bool Fail(const std::string& what, int cause, std::string& error);
    // The temporary file is removed by an interrupting signal from its
    // creation (CreateTemporary arms it) until it is renamed or removed,
    // when this forgets it (see TemporaryFiles.h).
    void UnregisterTemporary();

    std::string m_path;           // the target as given, for messages
    std::string m_target;         // what the temporary file is renamed to: the path, or the file its link names
    std::string m_temporary;      // empty when writing the target directly
    std::FILE* m_file = nullptr;  // open while a file is in progress
    bool m_finished = false;      // Finish succeeded and Commit is still to come
    std::size_t m_signalSlot = kNoTemporarySlot;  // the temporary file's in the signal registry
};

// Writes size bytes as the whole file at path, through SafeFileWriter.
bool WriteFileSafely(const std::string& path, const void* data, std::size_t size, std::string& error);
