/*
 * FileSizeLimit saves the file size limit and the SIGXFSZ handler, ignores the signal, and lowers
 * only the soft limit; its destructor puts both back. SafeDevice first tries a character node of
 * its own in the directory and keeps it only if it opens for writing.
 */
#include "FileFaults.h"

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit drops, so no write in between can raise it while its
    // default action still applies.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    struct rlimit lower = m_old;
    lower.rlim_cur = bytes;
    // Only the soft limit changes, and Set() reports whether that took effect.
    m_set = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

std::string SafeDevice(const TempDir& dir, const char* name, unsigned minor) {
    const std::string own = dir.File(name);
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) {
        const int fd = ::open(own.c_str(), O_WRONLY);  // a nodev mount refuses
        if (fd >= 0) {
            ::close(fd);
            return own;
        }
        ::unlink(own.c_str());
    }
    const std::string system = std::string("/dev/") + name;
    if (::access("/dev", W_OK) != 0 && ::access(system.c_str(), W_OK) == 0) return system;
    return std::string();
}
