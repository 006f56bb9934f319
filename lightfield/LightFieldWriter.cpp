#include "lightfield/LightFieldWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Creates "<folder>/.<name>.XXXXXX" for writing, where no file of that name
// existed ("x": exclusive creation, which also refuses a symbolic link
// planted under the name). The new file gets the permissions every new file
// gets, 0666 less the umask. Returns the file, or null with errno set.
std::FILE* CreateTemporary(const std::string& target, std::string& temporary)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand pick(std::random_device{}());
    std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);

    const fs::path path(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + path.filename().string() + ".";
        for (int i = 0; i < 6; ++i)
            name += kLetters[letter(pick)];
        temporary = (path.parent_path() / name).string();
        errno = 0;
        std::FILE* file = std::fopen(temporary.c_str(), "wbx");
        if (file || errno != EEXIST)
            return file;
    }
    errno = EEXIST;
    return nullptr;
}

// Writes all size bytes; false with errno on failure.
bool WriteAll(std::FILE* file, const void* data, std::size_t size)
{
    errno = 0;
    if (std::fwrite(data, 1, size, file) == size)
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

// Flushes and closes the file; false with errno when either fails, which is
// where a full disk shows for the last bytes.
bool Close(std::FILE* file)
{
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed)
        return true;
    if (!flushed)
        errno = flushError;
    if (errno == 0)
        errno = EIO;
    return false;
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
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::canonical(path, ec);
        if (ec)
            return Fail("cannot follow the link", ec.value(), error);
        m_target = resolved.string();
    }

    const fs::file_status status = fs::status(m_target, ec);
    const bool exists = fs::exists(status);
    if (ec && status.type() != fs::file_type::not_found)
        return Fail("cannot create", ec.value(), error);
    if (exists && fs::is_directory(status))
        return Fail("cannot open", EISDIR, error);
    if (exists && !fs::is_regular_file(status)) {
        // Devices, FIFOs and terminals take the bytes as they come, and are
        // neither replaced, truncated nor removed.
        errno = 0;
        m_file = std::fopen(m_target.c_str(), "ab");
        if (!m_file)
            return Fail("cannot open", errno, error);
    } else {
        m_file = CreateTemporary(m_target, m_temporary);
        if (!m_file) {
            const int cause = errno;
            m_temporary.clear();
            return Fail("cannot create", cause, error);
        }
        // A replaced file keeps its permission bits. Best effort: a file
        // system without them still takes the file.
        if (exists)
            fs::permissions(m_temporary, status.permissions(), ec);
    }

    // Header.
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, bytes);
    if (!WriteAll(m_file, bytes, sizeof bytes))
        return Fail("cannot write", errno, error);
    return true;
}

bool LightFieldWriter::WriteSamples(const Rgb8* samples, std::size_t count, std::string& error)
{
    if (!m_file)
        return Refuse("no file is open", error);
    if (count > std::size_t(m_expected - m_written))
        return Refuse("more samples than the header's " + std::to_string(m_expected), error);
    if (count > 0 && !WriteAll(m_file, samples, sizeof(Rgb8) * count))
        return Fail("cannot write", errno, error);
    m_written += std::int64_t(count);
    return true;
}

bool LightFieldWriter::Commit(std::string& error)
{
    if (!m_file)
        return Refuse("no file is open", error);
    if (m_written != m_expected)
        return Refuse("only " + std::to_string(m_written) + " of the header's " + std::to_string(m_expected) +
                          " samples were written",
                      error);

    // Every byte handed to the system, then (for a regular target) the
    // complete file renamed over the target in one step.
    std::FILE* file = m_file;
    m_file = nullptr;
    if (!Close(file))
        return Fail("cannot write", errno, error);
    if (m_temporary.empty())
        return true;
    std::error_code ec;
    fs::rename(m_temporary, m_target, ec);
    if (ec)
        return Fail("cannot replace", ec.value(), error);
    m_temporary.clear();
    return true;
}

void LightFieldWriter::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        std::error_code ec;
        fs::remove(m_temporary, ec);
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
