#include "lightfield/SafeFileWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "lightfield/TemporaryFiles.h"

namespace fs = std::filesystem;

namespace {

// The part of the target's name that the temporary name repeats: all of it,
// or as much as leaves room in the folder's longest name for the dot before
// it and the seven bytes after it, cut where a character begins.
std::string TemporaryStem(const fs::path& path) {
    std::string stem = path.filename().string();
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::size_t longest = LongestFileName(folder.string());
    if (longest == 0) return stem;  // no bound known: the name as it is
    const std::size_t room = longest > 8 ? longest - 8 : 0;
    if (stem.size() <= room) return stem;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
    return stem;
}

// Creates the file at path ("x": only where none was) and arms slot for it
// in one step as far as this thread's signals go: they wait meanwhile.
std::FILE* CreateArmed(const std::string& path, std::size_t slot) {
    const InterruptsHeld held;
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file) ArmTemporaryFile(slot);
    return file;
}

// Creates "<folder>/.<name>.XXXXXX" for writing, where no file of that name
// existed ("x": exclusive creation, which also refuses a symbolic link
// planted under the name); a long name is shortened to fit the folder. The
// new file gets the permissions every new file gets, 0666 less the umask.
// From its creation, an interrupting signal removes it (through slot, which
// it sets). Returns the file, or null with errno set.
std::FILE* CreateTemporary(const std::string& target, std::string& temporary, std::size_t& slot) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand pick(std::random_device{}());
    std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);

    const fs::path path(target);
    const std::string stem = TemporaryStem(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + stem + ".";
        for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
        temporary = (path.parent_path() / name).string();
        slot = ReserveTemporaryFile(temporary.c_str());
        errno = 0;
        std::FILE* file = CreateArmed(temporary, slot);
        if (file) return file;
        const int cause = errno;
        UnregisterTemporaryFile(slot);
        slot = kNoTemporarySlot;
        if (cause != EEXIST) {
            errno = cause;
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

// Flushes and closes the file; false with errno when either fails, which is
// where a full disk shows for the last bytes.
bool Close(std::FILE* file) {
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed) return true;
    if (!flushed) errno = flushError;
    if (errno == 0) errno = EIO;
    return false;
}

}  // namespace

SafeFileWriter::~SafeFileWriter() { Discard(); }

bool SafeFileWriter::Open(const std::string& path, std::string& error) {
    Discard();
    m_path = path;
    m_target = path;
    if (path.empty()) return Fail("cannot create", ENOENT, error);

    // A symbolic link stays: the file it names is the one replaced.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::canonical(path, ec);
        if (ec) return Fail("cannot follow the link", ec.value(), error);
        m_target = resolved.string();
    }

    const fs::file_status status = fs::status(m_target, ec);
    const bool exists = fs::exists(status);
    if (ec && status.type() != fs::file_type::not_found) return Fail("cannot create", ec.value(), error);
    if (exists && fs::is_directory(status)) return Fail("cannot open", EISDIR, error);
    if (exists && !fs::is_regular_file(status)) {
        // Devices, FIFOs and terminals take the bytes as they come, and are
        // neither replaced, truncated nor removed.
        errno = 0;
        m_file = std::fopen(m_target.c_str(), "ab");
        if (!m_file) return Fail("cannot open", errno, error);
        return true;
    }

    m_file = CreateTemporary(m_target, m_temporary, m_signalSlot);
    if (!m_file) {
        const int cause = errno;
        m_temporary.clear();
        return Fail("cannot create", cause, error);
    }
    // A replaced file keeps its permission bits. Best effort: a file system
    // without them still takes the file.
    if (exists) fs::permissions(m_temporary, status.permissions(), ec);
    return true;
}

bool SafeFileWriter::Write(const void* data, std::size_t size, std::string& error) {
    if (!m_file) return Fail("cannot write", EBADF, error);
    errno = 0;
    if (size == 0 || std::fwrite(data, 1, size, m_file) == size) return true;
    return Fail("cannot write", errno != 0 ? errno : EIO, error);
}

bool SafeFileWriter::Seek(std::int64_t offset, std::string& error) {
    if (!m_file) return Fail("cannot write", EBADF, error);
    if (offset < 0 || offset > std::numeric_limits<long>::max()) return Fail("cannot seek in", EINVAL, error);
    errno = 0;
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0) return true;
    return Fail("cannot seek in", errno != 0 ? errno : EIO, error);
}

void SafeFileWriter::StartWriteback(std::int64_t offset, std::int64_t size) const {
    if (CanWriteAt() && offset >= 0 && size > 0)
        ::sync_file_range(::fileno(m_file), static_cast<off_t>(offset), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
}

bool SafeFileWriter::WriteAt(const void* data, std::size_t size, std::int64_t offset, std::string& error) const {
    auto fail = [&](int cause) {
        error = "cannot write " + m_path + ": " + std::strerror(cause);
        return false;
    };
    if (!CanWriteAt()) return fail(EBADF);
    if (offset < 0) return fail(EINVAL);
    const int fd = ::fileno(m_file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(EIO);
        bytes += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

bool SafeFileWriter::Finish(std::string& error) {
    if (!m_file) return Fail("cannot write", EBADF, error);
    // Every byte handed to the system.
    std::FILE* file = m_file;
    m_file = nullptr;
    if (!Close(file)) return Fail("cannot write", errno, error);
    m_finished = true;
    return true;
}

bool SafeFileWriter::Commit(std::string& error) {
    if (m_file && !Finish(error)) return false;
    if (!m_finished) return Fail("cannot write", EBADF, error);
    m_finished = false;

    // For a regular target, the complete file renamed over it in one step.
    if (m_temporary.empty()) return true;
    std::error_code ec;
    fs::rename(m_temporary, m_target, ec);
    if (ec) return Fail("cannot replace", ec.value(), error);
    UnregisterTemporary();
    m_temporary.clear();
    return true;
}

void SafeFileWriter::Discard() {
    m_finished = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        std::error_code ec;
        fs::remove(m_temporary, ec);
        UnregisterTemporary();
        m_temporary.clear();
    }
}

void SafeFileWriter::UnregisterTemporary() {
    UnregisterTemporaryFile(m_signalSlot);
    m_signalSlot = kNoTemporarySlot;
}

bool SafeFileWriter::Fail(const std::string& what, int cause, std::string& error) {
    error = what + " " + m_path + ": " + std::strerror(cause);
    Discard();
    return false;
}

bool WriteFileSafely(const std::string& path, const void* data, std::size_t size, std::string& error) {
    SafeFileWriter file;
    return file.Open(path, error) && file.Write(data, size, error) && file.Commit(error);
}
