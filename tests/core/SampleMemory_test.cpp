#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedSampleMemory.h"
#include "TestLightFields.h"
#include "lightfield/LightField.h"
#include "platform/memory/HugePages.h"

namespace {

// An allocator that notes what it was asked, on top of calloc and free.
struct Request {
    std::size_t bytes;
    std::size_t filling;
};
std::vector<Request> g_allocations;
std::vector<std::size_t> g_releases;

void* NotingAllocate(std::size_t bytes, std::size_t filling) {
    g_allocations.push_back({bytes, filling});
    return std::calloc(bytes, 1);
}

void NotingRelease(void* memory, std::size_t bytes) {
    g_releases.push_back(bytes);
    std::free(memory);
}

void* NoMemory(std::size_t, std::size_t) { return nullptr; }

SampleMemory Noting() {
    g_allocations.clear();
    g_releases.clear();
    return SampleMemory{&NotingAllocate, &NotingRelease};
}

const SampleMemory kHugePages{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages};

// A header, then sampleBytes bytes of samples.
std::vector<unsigned char> FileBytes(const LightFieldHeader& header, std::size_t sampleBytes) {
    unsigned char encoded[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, encoded);
    std::vector<unsigned char> bytes(encoded, encoded + kLightFieldHeaderSize);
    for (std::size_t i = 0; i < sampleBytes; ++i) bytes.push_back(static_cast<unsigned char>(i * 31 + 7));
    return bytes;
}

// The loader asks for room for every sample the counts claim, says how much
// of it the file fills, and gives the same size back at the end.
TEST(SampleMemory, LoaderAsksForTheSamplesAndSaysHowManyTheFileFills) {
    struct Case {
        const char* name;
        LightFieldHeader header;
        std::size_t fileSampleBytes;
        std::size_t bytes, filling;
    };
    const Case cases[] = {
        {"whole", CountsHeader(3, 2, 2, 1), 36, 36, 36},
        {"extra bytes after the samples", CountsHeader(3, 2, 2, 1), 46, 36, 36},
        {"ends inside the samples", CountsHeader(3, 2, 2, 1), 5, 36, 5},
        {"a header that claims 2 GB", CountsHeader(2 * 3 * 7 * 11, 31 * 151, 331, 1), 0, 2147483646, 0},
        {"no samples: room for one", CountsHeader(0, 2, 2, 1), 9, 3, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("file.lf");
        WriteFile(path, FileBytes(c.header, c.fileSampleBytes));
        const ScopedSampleMemory memory(Noting());
        {
            const CLightField lf(path);
            ASSERT_EQ(g_allocations.size(), 1u) << c.name;
            EXPECT_EQ(g_allocations[0].bytes, c.bytes) << c.name;
            EXPECT_EQ(g_allocations[0].filling, c.filling) << c.name;
            EXPECT_TRUE(g_releases.empty()) << c.name;
        }
        EXPECT_EQ(g_releases, std::vector<std::size_t>{c.bytes}) << c.name;
    }
}

// Files the loader refuses ask for nothing; a light field made in memory
// asks for room it fills whole.
TEST(SampleMemory, RefusedFilesAskForNothingAndImportsFillWhatTheyAskFor) {
    TempDir dir;
    const ScopedSampleMemory memory(Noting());
    WriteFile(dir.File("negative.lf"), FileBytes(CountsHeader(3, -2, 2, 1), 36));
    WriteFile(dir.File("short.lf"), std::vector<unsigned char>(39, 0));
    {
        const CLightField negative(dir.File("negative.lf")), shortHeader(dir.File("short.lf")),
            missing(dir.File("none.lf"));
    }
    EXPECT_TRUE(g_allocations.empty());
    EXPECT_TRUE(g_releases.empty());

    const std::vector<Rgb8> samples(12, Rgb8{1, 2, 3});
    { const CLightField made(CountsHeader(3, 2, 2, 1), samples.data(), samples.size()); }
    ASSERT_EQ(g_allocations.size(), 1u);
    EXPECT_EQ(g_allocations[0].bytes, 36u);
    EXPECT_EQ(g_allocations[0].filling, 36u);
    EXPECT_EQ(g_releases, std::vector<std::size_t>{36});
}

// A light field frees its samples through the allocator it was made with,
// whatever is in use by then; an allocator with no memory is bad_alloc.
TEST(SampleMemory, LightFieldsKeepTheirAllocatorAndNoMemoryThrows) {
    TempDir dir;
    WriteFile(dir.File("file.lf"), FileBytes(CountsHeader(3, 2, 2, 1), 36));
    std::unique_ptr<CLightField> lf;
    {
        const ScopedSampleMemory memory(Noting());
        lf = std::make_unique<CLightField>(dir.File("file.lf"));
    }
    {
        const ScopedSampleMemory memory(PlainSampleMemory());
        lf.reset();
    }
    EXPECT_EQ(g_releases, std::vector<std::size_t>{36});

    const ScopedSampleMemory none(SampleMemory{&NoMemory, &NotingRelease});
    EXPECT_THROW(CLightField{dir.File("file.lf")}, std::bad_alloc);
}

// Huge pages hold what plain memory holds, for a file that fills its
// samples, one that ends part-way through a huge page, and a small one.
TEST(SampleMemory, HugePagesHoldWhatPlainMemoryHolds) {
    struct Case {
        const char* name;
        LightFieldHeader header;
        std::size_t fileSampleBytes;
    };
    const Case cases[] = {
        {"whole, 6 MiB", CountsHeader(1024, 1024, 2, 1), 6u << 20},
        {"ends 1 MiB into the third huge page", CountsHeader(1024, 1024, 2, 1), 5u << 20},
        {"small", CountsHeader(3, 2, 2, 1), 36},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("file.lf"), FileBytes(c.header, c.fileSampleBytes));
        std::unique_ptr<CLightField> plain, huge;
        {
            const ScopedSampleMemory memory(PlainSampleMemory());
            plain = std::make_unique<CLightField>(dir.File("file.lf"));
        }
        {
            const ScopedSampleMemory memory(kHugePages);
            huge = std::make_unique<CLightField>(dir.File("file.lf"));
        }
        ASSERT_EQ(huge->sampleCount, plain->sampleCount) << c.name;
        EXPECT_EQ(
            std::memcmp(huge->samples.get(), plain->samples.get(), sizeof(Rgb8) * std::size_t(plain->sampleCount)), 0)
            << c.name;
    }
}

}  // namespace
