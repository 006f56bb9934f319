#include "platform/memory/HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace mirelo {
namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Faults in [from, from + bytes) for writing. The kernel does it in one
// call where it can; elsewhere a write of zero to each page does the same.
void FaultIn(unsigned char* from, std::size_t bytes) {
    if (madvise(from, bytes, MADV_POPULATE_WRITE) == 0) return;
    for (std::size_t at = 0; at < bytes; at += 4096) static_cast<volatile unsigned char*>(from)[at] = 0;
}

// Faults in the part about to be written before the write begins. A read()
// that faults in its destination as it copies runs at a fraction of the
// speed of one into memory already there; and the kernel's zeroing of the
// fresh pages, the larger cost, splits over the cores.
void FaultInOnEveryCore(unsigned char* from, std::size_t bytes) {
    constexpr std::size_t kLeastPerThread = std::size_t(64) << 20;
    const std::size_t threads =
        std::clamp<std::size_t>(bytes / kLeastPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t share = RoundUp(bytes / threads, kHugePageSize);
    std::vector<std::thread> helpers;
    std::size_t at = 0;
    for (std::size_t i = 1; i < threads && at + share < bytes; ++i, at += share) {
        try {
            helpers.emplace_back(FaultIn, from + at, share);
        } catch (const std::system_error&) {
            break;  // no thread to be had: this one does the rest
        }
    }
    FaultIn(from + at, bytes - at);
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace

void* AllocateHugePages(std::size_t bytes, std::size_t filling) {
    if (bytes < kHugePageSize) return std::calloc(bytes, 1);
    if (bytes > SIZE_MAX - 2 * kHugePageSize) return nullptr;

    // Map one huge page more than needed, then trim both ends so that the
    // block starts on a huge-page boundary, where the kernel can use them.
    const std::size_t length = RoundUp(bytes, kHugePageSize);
    const std::size_t mapped = length + kHugePageSize;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto* const first = static_cast<unsigned char*>(map);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    unsigned char* const block = first + (RoundUp(address, kHugePageSize) - address);
    if (block > first) munmap(first, std::size_t(block - first));
    unsigned char* const end = block + length;
    if (first + mapped > end) munmap(end, std::size_t(first + mapped - end));

    // Advice is only advice: without transparent huge pages the block is
    // ordinary memory, and just as zero.
    const std::size_t filled = RoundUp(std::min(filling, bytes), kHugePageSize);
    if (filled > 0) {
        madvise(block, filled, MADV_HUGEPAGE);
        FaultInOnEveryCore(block, filled);
    }
    if (length > filled) madvise(block + filled, length - filled, MADV_NOHUGEPAGE);
    return block;
}

void ReleaseHugePages(void* memory, std::size_t bytes) {
    if (memory == nullptr) return;
    if (bytes < kHugePageSize) return std::free(memory);
    munmap(memory, RoundUp(bytes, kHugePageSize));
}

}  // namespace mirelo
