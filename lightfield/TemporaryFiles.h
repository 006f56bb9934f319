#pragma once

#include <cstddef>
#include <string>

// The temporary files that the program has made and not yet renamed or
// removed, for the one thing that must happen to them when the program is
// interrupted: SIGINT, SIGTERM and SIGHUP remove every one of them, then end
// the program by the same signal, so that its exit status says so (128 + the
// signal's number in a shell). The file they were to replace is untouched.
//
// The signal handler only reads the registry and calls unlink, both safe in
// a signal handler. The registry grows in chunks of slots as files are
// registered, up to a million files at once: a chunk, once published, is
// never moved or freed, and each path is a copy that is never changed and is
// freed only while no handler runs, so the handler never reads memory that
// is being changed or freed.

// Sets up the removal on SIGINT, SIGTERM and SIGHUP; a signal the program was
// started with ignored stays ignored. Once, at the start of main.
void InstallTemporaryFileCleanup();

// A file is registered in two steps, so that everything that can take time
// or fail comes before the file exists, and the file is removed by a signal
// from the moment it does:
// - ReserveTemporaryFile, before the file is created, takes a slot for path
//   and returns it. kNoTemporarySlot when no memory could be had for it, or
//   a million are registered already: the file is then still written, but
//   not removed by a signal.
// - ArmTemporaryFile, at once after the caller has created the file, has a
//   signal remove it. A file that was not created is only unregistered.
// - UnregisterTemporaryFile, once the file is renamed into place or removed,
//   frees the slot: a signal leaves the path alone from now on.
// Each takes kNoTemporarySlot and then does nothing.
constexpr std::size_t kNoTemporarySlot = static_cast<std::size_t>(-1);
std::size_t ReserveTemporaryFile(const char* path);
// The same for a folder that the program makes for its outputs: a signal
// removes it after every file, and only when it is empty by then.
std::size_t ReserveTemporaryFolder(const char* path);
void ArmTemporaryFile(std::size_t slot);
void UnregisterTemporaryFile(std::size_t slot);

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread for a scope,
// so that a file's creation and its arming are one step to them. Keeps errno.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    alignas(alignof(std::max_align_t)) unsigned char m_previous[128];  // the thread's signal mask before
};

// The longest file name the folder takes, in bytes; 0 when it cannot be told.
std::size_t LongestFileName(const std::string& folder);
