/*
 * Opens a path for reading only when the open descriptor turns out to be a regular file, and gives
 * back the descriptor (or a stdio stream over it) and the file's size. The open never blocks. The
 * type is checked with fstat on the descriptor, and only then is blocking restored. Every failure
 * closes the descriptor and returns -1 or null with a reason.
 */
#include "lightfield/OpenRegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WhatItIs(mode_t mode) {
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

}  // namespace

int OpenRegularFile(const std::string& path, std::uint64_t& size, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int cause = errno;
        // A socket cannot be opened at all; say what it is rather than why not.
        struct stat info;
        // On ENXIO the path is stat'ed to tell a socket apart, and otherwise the system's reason
        // stands.
        if (cause == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            why = WhatItIs(info.st_mode);
        else
            why = std::strerror(cause);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        why = WhatItIs(info.st_mode);
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    size = std::uint64_t(info.st_size);
    return fd;
}

int OpenRegularFile(const std::string& path, std::string& why) {
    std::uint64_t size = 0;
    return OpenRegularFile(path, size, why);
}

std::FILE* OpenRegularStream(const std::string& path, std::string& why) {
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return nullptr;
    // On success the stream owns fd and fclose closes it, and on failure fd is closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
