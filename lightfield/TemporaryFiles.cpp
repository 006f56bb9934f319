#include "lightfield/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr std::size_t kChunkSlots = 256;
constexpr std::size_t kMaxChunks = 4096;  // a million files at once

// One slot: the path of a file to remove, or null. A reserved slot holds
// its copy of the path in pending until the file exists.
struct Slot {
    std::atomic<char*> path{nullptr};
    std::atomic<bool> folder{false};  // set before the path is armed
    char* pending = nullptr;          // under g_mutex until armed
    bool taken = false;               // under g_mutex
};

std::atomic<Slot*> g_chunks[kMaxChunks];   // each kChunkSlots slots, published once
std::atomic<std::size_t> g_chunkCount{0};  // chunks published
std::mutex g_mutex;                        // registering and unregistering
std::size_t g_freeHint = 0;                // under g_mutex: where to look for a free slot first
std::atomic<bool> g_removing{false};       // set once the handler has begun

Slot& SlotAt(std::size_t index) {
    return g_chunks[index / kChunkSlots].load(std::memory_order_acquire)[index % kChunkSlots];
}

void RemoveAndDie(int signalNumber) {
    // Only what is safe in a signal handler: atomic loads and stores,
    // unlink and rmdir. Once the flag is up, no path is freed, so a path
    // seen here stays valid (see UnregisterTemporaryFile). The files go
    // first, then the folders they were in.
    g_removing.store(true);
    const std::size_t chunks = g_chunkCount.load(std::memory_order_acquire);
    for (const bool folders : {false, true}) {
        for (std::size_t c = 0; c < chunks; ++c) {
            Slot* chunk = g_chunks[c].load(std::memory_order_acquire);
            for (std::size_t s = 0; s < kChunkSlots; ++s) {
                char* path = chunk[s].path.load(std::memory_order_acquire);
                if (path == nullptr || chunk[s].folder.load(std::memory_order_relaxed) != folders) continue;
                if (folders)
                    rmdir(path);
                else
                    unlink(path);
            }
        }
    }
    // The handler was reset to the default on entry and the signal is not
    // held back inside it: raising it again ends the program by it.
    raise(signalNumber);
}

// A free slot's index, with a chunk added when every slot is taken; under
// g_mutex. kNoTemporarySlot when no chunk can be had.
std::size_t FreeSlot() {
    const std::size_t slots = g_chunkCount.load(std::memory_order_relaxed) * kChunkSlots;
    for (std::size_t i = 0; i < slots; ++i) {
        const std::size_t index = (g_freeHint + i) % slots;
        if (!SlotAt(index).taken) return index;
    }
    const std::size_t chunks = slots / kChunkSlots;
    if (chunks == kMaxChunks) return kNoTemporarySlot;
    Slot* chunk = new (std::nothrow) Slot[kChunkSlots];
    if (chunk == nullptr) return kNoTemporarySlot;
    g_chunks[chunks].store(chunk, std::memory_order_release);
    g_chunkCount.store(chunks + 1, std::memory_order_release);
    return slots;
}

}  // namespace

void InstallTemporaryFileCleanup() {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemoveAndDie;
        // Another of the three during the removal waits; the same one again
        // after it finds the default action and ends the program.
        sigemptyset(&action.sa_mask);
        for (const int other : {SIGINT, SIGTERM, SIGHUP})
            if (other != signalNumber) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

namespace {

std::size_t Reserve(const char* path, bool folder) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const std::size_t index = FreeSlot();
    if (index == kNoTemporarySlot) return kNoTemporarySlot;
    // A copy of its own, which the handler reads: never written again, and
    // freed only when no handler can be reading it.
    const std::size_t size = std::strlen(path) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy == nullptr) return kNoTemporarySlot;
    std::memcpy(copy, path, size);
    Slot& slot = SlotAt(index);
    slot.pending = copy;
    slot.folder.store(folder, std::memory_order_relaxed);
    slot.taken = true;
    g_freeHint = index + 1;
    return index;
}

}  // namespace

std::size_t ReserveTemporaryFile(const char* path) { return Reserve(path, false); }

std::size_t ReserveTemporaryFolder(const char* path) { return Reserve(path, true); }

void ArmTemporaryFile(std::size_t slot) {
    if (slot == kNoTemporarySlot) return;
    Slot& s = SlotAt(slot);
    s.path.store(s.pending, std::memory_order_release);
}

void UnregisterTemporaryFile(std::size_t slot) {
    if (slot == kNoTemporarySlot) return;
    const std::lock_guard<std::mutex> lock(g_mutex);
    Slot& s = SlotAt(slot);
    // Either the handler has not yet begun, and it will find the slot empty,
    // or it has, and the copy is kept for it: both sides store, then load,
    // in one order that every thread sees.
    s.path.store(nullptr);
    if (!g_removing.load()) std::free(s.pending);
    s.pending = nullptr;
    s.taken = false;
    g_freeHint = slot;
}

static_assert(sizeof(sigset_t) <= 128, "InterruptsHeld keeps the mask in 128 bytes");

InterruptsHeld::InterruptsHeld() {
    const int cause = errno;
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signalNumber);
    pthread_sigmask(SIG_BLOCK, &interrupts, reinterpret_cast<sigset_t*>(m_previous));
    errno = cause;
}

InterruptsHeld::~InterruptsHeld() {
    const int cause = errno;
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(m_previous), nullptr);
    errno = cause;
}

std::size_t LongestFileName(const std::string& folder) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 0;
}
