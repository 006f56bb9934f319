#include "lightfield/LightFieldWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder and the last component of path: "a/b.lf" gives "a" and "b.lf",
// "b.lf" gives "." and "b.lf", "/b.lf" gives "/" and "b.lf".
void SplitPath(const std::string& path, std::string& dir, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Creates "<dir>/.<name>.XXXXXX" for writing, where no file of that name
// existed. The mode 0666 lets the system apply the umask (and any default
// ACL) as it does to every new file. Returns the descriptor, or -1 with errno.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);

    std::string dir, name;
    SplitPath(target, dir, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (dir == "/" ? "/." : dir + "/.") + name + ".";
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[letter(pick)];
        // O_EXCL also refuses a symbolic link planted under the name.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all size bytes, through short writes and interrupted calls.
// False with errno on failure.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Makes a rename in dir durable. The file itself is complete and in place
// by now, so a folder that cannot be synced is no reason to report failure.
void SyncFolder(const std::string& target)
{
    std::string dir, name;
    SplitPath(target, dir, name);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

LightFieldWriter::~LightFieldWriter()
{
    Discard();
}

bool LightFieldWriter::Open(const std::string& path, const LightFieldHeader& header, std::string& error)
{
    Discard();
    m_path = path;
    m_target = path;
    m_written = 0;

    // Only counts that the loader accepts.
    if (CheckLightFieldCounts(header) != LightFieldCountsCheck::Valid)
        return Refuse(DescribeLightFieldCountsProblem(header), error);
    m_expected = LightFieldSampleCount(header);
    if (path.empty())
        return Fail("cannot create", ENOENT, error);

    // A symbolic link stays: the file it names is the one replaced.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return Fail("cannot follow the link", errno, error);
        m_target = resolved;
        std::free(resolved);
    }

    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Fail("cannot create", errno, error);
    if (exists && !S_ISREG(st.st_mode)) {
        // Devices, FIFOs and terminals take the bytes as they come, and are
        // neither replaced nor removed. A folder fails here with EISDIR.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return Fail("cannot open", errno, error);
    } else {
        m_fd = CreateTemporary(m_target, m_temporary);
        if (m_fd < 0) {
            m_temporary.clear();
            return Fail("cannot create", errno, error);
        }
        // A replaced file keeps its permission bits. Best effort: a file
        // system without them still takes the file.
        if (exists)
            ::fchmod(m_fd, st.st_mode & 0777);
    }

    // Header.
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, bytes);
    if (!WriteAll(m_fd, bytes, sizeof bytes))
        return Fail("cannot write", errno, error);
    return true;
}

bool LightFieldWriter::WriteSamples(const Rgb8* samples, std::size_t count, std::string& error)
{
    if (m_fd < 0)
        return Refuse("no file is open", error);
    if (count > std::size_t(m_expected - m_written))
        return Refuse("more samples than the header's " + std::to_string(m_expected), error);
    if (count > 0 && !WriteAll(m_fd, samples, sizeof(Rgb8) * count))
        return Fail("cannot write", errno, error);
    m_written += std::int64_t(count);
    return true;
}

bool LightFieldWriter::Commit(std::string& error)
{
    if (m_fd < 0)
        return Refuse("no file is open", error);
    if (m_written != m_expected)
        return Refuse("only " + std::to_string(m_written) + " of the header's " + std::to_string(m_expected) +
                          " samples were written",
                      error);

    // A direct target: closing is all there is to finish.
    if (m_temporary.empty()) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return Fail("cannot write", errno, error);
        return true;
    }

    // The temporary file: on disk, closed, then renamed over the target.
    if (::fsync(m_fd) != 0)
        return Fail("cannot write", errno, error);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail("cannot write", errno, error);
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail("cannot replace", errno, error);
    m_temporary.clear();
    SyncFolder(m_target);
    return true;
}

void LightFieldWriter::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool LightFieldWriter::Fail(const std::string& what, int cause, std::string& error)
{
    error = what + " " + m_path + ": " + std::strerror(cause);
    Discard();
    return false;
}

bool LightFieldWriter::Refuse(const std::string& why, std::string& error)
{
    error = "cannot write " + m_path + ": " + why;
    Discard();
    return false;
}

bool WriteLightField(const std::string& path, const LightFieldHeader& header, const Rgb8* samples,
                     std::size_t count, std::string& error)
{
    // A mismatch is refused before anything is opened, so that not even a
    // device or FIFO sees part of a file.
    if (CheckLightFieldCounts(header) == LightFieldCountsCheck::Valid &&
        count != std::size_t(LightFieldSampleCount(header))) {
        error = "cannot write " + path + ": " + std::to_string(count) + " samples given, but the header's counts make " +
                std::to_string(LightFieldSampleCount(header));
        return false;
    }
    LightFieldWriter writer;
    return writer.Open(path, header, error) && writer.WriteSamples(samples, count, error) && writer.Commit(error);
}
