#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/memory/HugePages.h"

namespace {

using mirelo::AllocateHugePages;
using mirelo::kHugePageSize;
using mirelo::ReleaseHugePages;

// Whether the kernel may back the mapping that holds address with huge
// pages, from its THPeligible line in /proc/self/smaps; -1 when not found.
int HugePageEligible(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            return std::stoi(line.substr(12));
        }
    }
    return -1;
}

bool KernelHasHugePages() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}

// Every size gives writable, zeroed memory; large blocks start on a huge
// page, so that the kernel can use huge pages from the first byte.
TEST(HugePages, GiveZeroedWritableMemoryOfEverySize) {
    const std::size_t sizes[] = {1, 4095, kHugePageSize - 1, kHugePageSize, kHugePageSize + 1, 9 * kHugePageSize + 5};
    for (const std::size_t bytes : sizes) {
        for (const std::size_t filling : {std::size_t(0), bytes / 2, bytes}) {
            auto* block = static_cast<unsigned char*>(AllocateHugePages(bytes, filling));
            ASSERT_NE(block, nullptr) << bytes;
            if (bytes >= kHugePageSize) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageSize, 0u) << bytes;
            }
            std::size_t nonZero = 0;
            for (std::size_t i = 0; i < bytes; i += 509) nonZero += block[i] != 0;
            nonZero += block[bytes - 1] != 0;
            EXPECT_EQ(nonZero, 0u) << bytes << " bytes, " << filling << " filled";
            std::memset(block, 0xA5, bytes);
            ReleaseHugePages(block, bytes);
        }
    }
}

// Only the part about to be filled is advised into huge pages: the rest
// stays out, so that reading it maps the zero page instead of huge pages.
TEST(HugePages, AdviseOnlyThePartToBeFilled) {
    if (!KernelHasHugePages()) GTEST_SKIP() << "transparent huge pages are off on this machine";
    const std::size_t bytes = 16 * kHugePageSize;
    auto* block = static_cast<unsigned char*>(AllocateHugePages(bytes, 5 * kHugePageSize + 1));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HugePageEligible(block), 1);
    EXPECT_EQ(HugePageEligible(block + 5 * kHugePageSize), 1) << "the huge page the filled part ends in";
    EXPECT_EQ(HugePageEligible(block + 6 * kHugePageSize), 0);
    EXPECT_EQ(HugePageEligible(block + bytes - 1), 0);
    ReleaseHugePages(block, bytes);
}

TEST(HugePages, RefuseWhatCannotBeMapped) {
    EXPECT_EQ(AllocateHugePages(SIZE_MAX - kHugePageSize, 0), nullptr);
    EXPECT_EQ(AllocateHugePages(std::size_t(1) << 62, 0), nullptr);
    ReleaseHugePages(nullptr, kHugePageSize);
}

}  // namespace
