/*
 * Hands out blocks that end right where an inaccessible page begins. Allocation maps the data
 * pages plus one guard page, protects the guard and returns the address the requested size before
 * it. Release rebuilds the mapping's start from that address and the same size.
 */
#include "GuardedSampleMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The pages that hold bytes, and the guard page after them.
std::size_t MappedLength(std::size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize() + PageSize(); }

void* AllocateGuarded(std::size_t bytes, std::size_t /*filling*/) {
    const std::size_t length = MappedLength(bytes);
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto* const guard = static_cast<unsigned char*>(map) + length - PageSize();
    if (mprotect(guard, PageSize(), PROT_NONE) != 0) {
        munmap(map, length);
        return nullptr;
    }
    // For 5000 bytes on 4096-byte pages, 12288 bytes are mapped, the guard starts at 8192 and the
    // block at 3192.
    return guard - bytes;
}

void ReleaseGuarded(void* memory, std::size_t bytes) {
    const std::size_t length = MappedLength(bytes);
    auto* const end = static_cast<unsigned char*>(memory) + bytes + PageSize();
    munmap(end - length, length);
}

}  // namespace

SampleMemory GuardedSampleMemory() { return SampleMemory{&AllocateGuarded, &ReleaseGuarded}; }
