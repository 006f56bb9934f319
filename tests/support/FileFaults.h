#pragma once

#include <string>

#include <sys/resource.h>

#include "TempDir.h"

// Ways to make writes fail on purpose, for tests of what a failed write
// leaves behind.

// Lowers the file size limit of this process (and of the programs it starts
// meanwhile) for one scope, so that writes past it fail with EFBIG ("File
// too large") rather than raise SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// A memory device (1, minor: 3 null, 7 full) that a faulty writer, one that
// replaced devices, could not harm: a node of our own in dir where the
// system lets us make one, else the system's own when /dev is closed to us
// (as it is to all but root). Empty when neither is safe.
std::string SafeDevice(const TempDir& dir, const char* name, unsigned minor);
