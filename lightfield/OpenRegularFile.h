#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens path for reading when it is a regular file; gives its descriptor
// (close-on-exec, blocking), or -1 with why set to the system's reason or to
// what the path is instead ("it is a FIFO, not a file";
// a folder gets the system's "Is a directory").
//
// The type is checked on the open descriptor, never on the path beforehand:
// a FIFO renamed over the path between a check and the open would make the
// open wait for a writer for ever. The open itself does not wait (O_NONBLOCK
// returns at once from a FIFO or a device), and the descriptor blocks again
// once it is known to be a file.
int OpenRegularFile(const std::string& path, std::string& why);

// The same, with the file's size in bytes as the open found it.
int OpenRegularFile(const std::string& path, std::uint64_t& size, std::string& why);

// The same, as a stream to read in binary; null with why on failure.
std::FILE* OpenRegularStream(const std::string& path, std::string& why);
