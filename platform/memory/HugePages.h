#pragma once

// Large zeroed memory backed by transparent huge pages. A read of a big file
// into fresh 4 KiB pages spends most of its time in page faults, one per
// page; with 2 MiB pages there are 512 times fewer.

#include <cstddef>

namespace mirelo {

// Blocks smaller than this come from calloc: a huge page would waste more
// than it saves.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// Zeroed memory for bytes. The first filling bytes, which the caller is
// about to write, are advised into huge pages; the rest is advised out of
// them, so that reading it maps the shared zero page and costs nothing. The
// filling part is faulted in before this returns, on every core.
// Null when there is no memory.
void* AllocateHugePages(std::size_t bytes, std::size_t filling);

// Gives back memory from AllocateHugePages, with the same bytes.
void ReleaseHugePages(void* memory, std::size_t bytes);

}  // namespace mirelo
