/*
 * Tests how CLightField loads a file made of a 40-byte little-endian header, holding four counts
 * and six scale factors, followed by three bytes per sample, with s varying fastest, then t, u and
 * v. Some files give an empty light field: one that cannot be read, one shorter than the header,
 * one with a negative count, or one whose counts claim more sample bytes than the int32 range
 * holds. Short sample data is padded with black, and extra bytes are ignored. TryLoadLightField,
 * the progress-counting constructor and the in-memory constructor are each compared with the plain
 * constructor. Special files, and FIFOs swapped in during a load, must not make a load wait.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScopedSampleMemory.h"
#include "TestLightFields.h"
#include "lightfield/LightField.h"
#include "platform/memory/HugePages.h"

namespace {

// Checks the counts, the six scale factors, sampleCount and samples of a refused load, and that a
// lookup on it misses; what labels each failure so a loop over cases shows which one failed.
void ExpectEmpty(const CLightField& lf, const std::string& what) {
    EXPECT_EQ(lf.sCount, 0) << what;
    EXPECT_EQ(lf.tCount, 0) << what;
    EXPECT_EQ(lf.uCount, 0) << what;
    EXPECT_EQ(lf.vCount, 0) << what;
    EXPECT_EQ(lf.refocusDivisor, 0.0f) << what;
    EXPECT_EQ(lf.refocusNumerator, 0.0f) << what;
    EXPECT_EQ(lf.focusScale, 0.0f) << what;
    EXPECT_EQ(lf.apertureScale, 0.0f) << what;
    EXPECT_EQ(lf.sShiftDivisor, 0.0f) << what;
    EXPECT_EQ(lf.tShiftDivisor, 0.0f) << what;
    EXPECT_EQ(lf.sampleCount, 0) << what;
    EXPECT_EQ(lf.samples, nullptr) << what;
    Rgb8 out{1, 2, 3};
    EXPECT_FALSE(lf.GetSample(0, 0, 0, 0, out)) << what;
}

// Encodes just the 40-byte header, which gives a file with no sample bytes at all.
std::vector<unsigned char> HeaderBytes(const LightFieldHeader& h) {
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(h, bytes);
    return std::vector<unsigned char>(bytes, bytes + kLightFieldHeaderSize);
}

// Colours stay distinct while every index is below 10, and blue is fixed at 7, so a sample whose
// last byte is missing shows up as blue 0.
Rgb8 Distinct(int s, int t, int u, int v) {
    return Rgb8{static_cast<std::uint8_t>(s + 10 * t), static_cast<std::uint8_t>(u + 10 * v), 7};
}

}  // namespace

TEST(LightFieldLoad, UnreadableFilesGiveAnEmptyLightField) {
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;  // nothing is written when null
        bool write;
    };
    // Only t is negative, so the product 2 x -2 x 2 x 2 = -16 is negative as well.
    LightFieldHeader negative = CountsHeader(2, 2, 2, 2);
    negative.tCount = -2;
    // Two negatives give the positive product 16, so the loader has to catch a negative sign in
    // each count, not only in the product.
    LightFieldHeader twoNegatives = CountsHeader(2, 2, 2, 2);
    twoNegatives.sCount = -2;
    twoNegatives.uCount = -2;
    const std::vector<unsigned char> full = LightFieldBytes(CountsHeader(2, 2, 2, 2), Distinct);

    // 1024 x 1024 x 32 x 32 is 2^30 samples, which fits an int32, but its 3 x 2^30 bytes do not.
    // 65536 x 65536 is 2^32, whose low 32 bits are all zero, so a product kept in 32 bits would
    // pass for an empty field.
    const Case cases[] = {
        {"missing file", {}, false},
        {"empty file", {}, true},
        {"39-byte file", std::vector<unsigned char>(full.begin(), full.begin() + 39), true},
        {"a negative count", HeaderBytes(negative), true},
        {"two negative counts with a positive product", HeaderBytes(twoNegatives), true},
        {"3 x sampleCount above the int32 range", HeaderBytes(CountsHeader(1024, 1024, 32, 32)), true},
        {"product above the int32 range", HeaderBytes(CountsHeader(65536, 65536, 1, 1)), true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("case.lf");
        // Clears the previous case's file, so the missing-file case finds nothing and each written
        // case starts from scratch.
        std::remove(path.c_str());
        if (c.write) WriteFile(path, c.bytes);
        ExpectEmpty(CLightField(path), c.what);
    }
    ExpectEmpty(CLightField(""), "empty path");
    // dir.File("") names the directory itself, as the TryLoad messages further down show.
    ExpectEmpty(CLightField(dir.File("")), "a directory");
}

TEST(LightFieldLoad, ReadsHeaderAndSamplesInFileOrder) {
    TempDir dir;
    LightFieldHeader h = CountsHeader(4, 3, 2, 2);
    h.refocusDivisor = 1.5f;
    h.refocusNumerator = -2.25f;
    h.focusScale = 3.0f;
    h.apertureScale = 0.125f;
    h.sShiftDivisor = 10.0f;
    h.tShiftDivisor = -0.5f;
    std::vector<unsigned char> bytes = LightFieldBytes(h, Distinct);
    // 4 x 3 x 2 x 2 = 48 samples at 3 bytes each gives 144 bytes, plus the 40-byte header makes
    // 184.
    ASSERT_EQ(bytes.size(), 184u);
    // The sample (s 1, t 2, u 1, v 0) has index 21 and starts at offset 103.
    bytes[103] = 201;
    bytes[104] = 202;
    bytes[105] = 203;
    WriteFile(dir.File("a.lf"), bytes);

    const CLightField lf(dir.File("a.lf"));
    EXPECT_EQ(lf.sCount, 4);
    EXPECT_EQ(lf.tCount, 3);
    EXPECT_EQ(lf.uCount, 2);
    EXPECT_EQ(lf.vCount, 2);
    EXPECT_EQ(lf.refocusDivisor, 1.5f);
    EXPECT_EQ(lf.refocusNumerator, -2.25f);
    EXPECT_EQ(lf.focusScale, 3.0f);
    EXPECT_EQ(lf.apertureScale, 0.125f);
    EXPECT_EQ(lf.sShiftDivisor, 10.0f);
    EXPECT_EQ(lf.tShiftDivisor, -0.5f);
    EXPECT_EQ(lf.sampleCount, 48);

    Rgb8 out{};
    // The overwritten bytes come back, which places (s, t, u, v) at index s + 4(t + 3(u + 2v)) = 1
    // + 4 x 5 = 21, and 40 + 3 x 21 = 103.
    ASSERT_TRUE(lf.GetSample(1, 2, 1, 0, out));
    EXPECT_EQ(out, (Rgb8{201, 202, 203}));
    // Every other sample keeps its Distinct colour, so the overwrite moved no neighbour and no
    // sample is read from a shifted offset.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 2; ++u)
            for (int t = 0; t < 3; ++t)
                for (int s = 0; s < 4; ++s) {
                    if (s == 1 && t == 2 && u == 1 && v == 0) continue;
                    ASSERT_TRUE(lf.GetSample(s, t, u, v, out));
                    EXPECT_EQ(out, Distinct(s, t, u, v)) << s << "," << t << "," << u << "," << v;
                }
}

TEST(LightFieldLoad, SmallestAndZeroCountFiles) {
    TempDir dir;
    // The smallest non-empty file is one 3-byte sample after the header.
    WriteFile(dir.File("one.lf"), LightFieldBytes(CountsHeader(1, 1, 1, 1), [](int, int, int, int) {
                  return Rgb8{9, 8, 7};
              }));
    const CLightField one(dir.File("one.lf"));
    EXPECT_EQ(one.sampleCount, 1);
    Rgb8 out{};
    ASSERT_TRUE(one.GetSample(0, 0, 0, 0, out));
    EXPECT_EQ(out, (Rgb8{9, 8, 7}));

    // A zero count gives no samples, however large the other counts are.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Each header pairs a zero with counts whose product would overflow on its own. The expected
    // sampleCount is still 0, and the counts are kept as read rather than the file being refused.
    for (const LightFieldHeader& h :
         {CountsHeader(5, 0, 3, 3), CountsHeader(kMax, kMax, kMax, 0), CountsHeader(0, kMax, 2, kMax)}) {
        const std::string counts = std::to_string(h.sCount) + " x " + std::to_string(h.tCount) + " x " +
                                   std::to_string(h.uCount) + " x " + std::to_string(h.vCount);
        WriteFile(dir.File("zero.lf"), HeaderBytes(h));
        const CLightField zero(dir.File("zero.lf"));
        EXPECT_EQ(zero.sCount, h.sCount) << counts;
        EXPECT_EQ(zero.tCount, h.tCount) << counts;
        EXPECT_EQ(zero.vCount, h.vCount) << counts;
        EXPECT_EQ(zero.sampleCount, 0) << counts;
        EXPECT_FALSE(zero.GetSample(0, 0, 0, 0, out)) << counts;
    }
}

TEST(LightFieldLoad, ExtraBytesAreIgnoredAndMissingSamplesAreBlack) {
    TempDir dir;
    // 3 x 2 x 2 x 1 = 12 samples, 36 sample bytes and 76 bytes in all.
    std::vector<unsigned char> bytes = LightFieldBytes(CountsHeader(3, 2, 2, 1), Distinct);
    std::vector<unsigned char> longer = bytes;
    // Five trailing bytes that belong to no sample and must not change anything.
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    WriteFile(dir.File("long.lf"), longer);
    const CLightField lf(dir.File("long.lf"));
    EXPECT_EQ(lf.sampleCount, 12);
    Rgb8 out{};
    ASSERT_TRUE(lf.GetSample(2, 1, 1, 0, out));
    EXPECT_EQ(out, Distinct(2, 1, 1, 0));

    // Cut inside the fifth sample: four whole samples and two bytes remain.
    bytes.resize(40 + 3 * 4 + 2);
    WriteFile(dir.File("short.lf"), bytes);
    const CLightField cut(dir.File("short.lf"));
    EXPECT_EQ(cut.sCount, 3);
    EXPECT_EQ(cut.sampleCount, 12);
    // Index i is s = i % 3, t = (i / 3) % 2, u = i / 6, the file's order. Samples 0 to 3 are
    // whole, and sample 4 keeps red and green with blue 0. Samples 5 to 11 are black, while
    // sampleCount stays at the 12 the header claims.
    for (int index = 0; index < 12; ++index) {
        const int s = index % 3, t = (index / 3) % 2, u = index / 6;
        ASSERT_TRUE(cut.GetSample(s, t, u, 0, out));
        Rgb8 expected = index < 4 ? Distinct(s, t, u, 0) : Rgb8{0, 0, 0};
        if (index == 4) expected = Rgb8{Distinct(s, t, u, 0).r, Distinct(s, t, u, 0).g, 0};
        EXPECT_EQ(out, expected) << "sample " << index;
    }
}

// Pages of this process that are in memory, in bytes.
long long ResidentBytes() {
    // Takes the second field of /proc/self/statm, the resident page count, and scales it by the
    // page size. Gives -1 when the file cannot be opened or both numbers cannot be parsed.
    long long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const bool read = std::fscanf(f, "%lld %lld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * ::sysconf(_SC_PAGESIZE) : -1;
}

// A 40-byte file whose counts claim 2 GB: the samples it does not supply are
// black, and cost nothing, neither when loaded nor when read, nor to free;
// in plain memory and in huge pages alike.
class LightFieldLoadInto : public testing::TestWithParam<bool> {};

TEST_P(LightFieldLoadInto, SamplesAFileDoesNotSupplyCostNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep shadow memory of their own for every allocation";
#endif
    // The parameter picks the sample memory for this scope: huge pages when true, plain memory
    // otherwise.
    const ScopedSampleMemory memory(GetParam() ? SampleMemory{&mirelo::AllocateHugePages, &mirelo::ReleaseHugePages}
                                               : PlainSampleMemory());
    TempDir dir;
    // 462 x 4681 x 331 x 1 = 715827882 samples. Their 2147483646 bytes are the largest whole
    // number of samples within the int32 maximum, yet the file holds only the header.
    WriteFile(dir.File("claims.lf"), HeaderBytes(CountsHeader(2 * 3 * 7 * 11, 31 * 151, 331, 1)));
    // Measured after the file is written and before the load, so only the load and the reads below
    // count against the limit.
    const long long resident = ResidentBytes();
    ASSERT_GT(resident, 0);
    {
        const CLightField lf(dir.File("claims.lf"));
        ASSERT_EQ(lf.sampleCount, 715827882);
        // Reading through volatile makes each touch below really happen.
        const auto* bytes = reinterpret_cast<const volatile unsigned char*>(lf.samples.get());
        unsigned sum = 0;
        // Touches one byte every 4096, so each page of the block is read at least once, and every
        // byte read must be zero.
        for (std::size_t i = 0; i < std::size_t(lf.sampleCount) * sizeof(Rgb8); i += 4096) sum += bytes[i];
        Rgb8 last{1, 1, 1};
        // The last sample sits at the very end of the block of about 2 GB.
        ASSERT_TRUE(lf.GetSample(lf.sCount - 1, lf.tCount - 1, lf.uCount - 1, 0, last));
        EXPECT_EQ(sum, 0u);
        EXPECT_EQ(last, (Rgb8{0, 0, 0}));
        // Growth of 64 MiB or more fails the test. That is far below the 2 GB the samples would
        // take if their pages were really brought in.
        EXPECT_LT(ResidentBytes() - resident, 64ll << 20) << "reading the missing samples brought in real pages";
    }
}

// Names the two instances after the memory they use instead of true and false.
INSTANTIATE_TEST_SUITE_P(PlainAndHugePages, LightFieldLoadInto, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "HugePages" : "PlainMemory";
                         });

TEST(LightFieldLoad, HeaderIsLittleEndianOnAnyHost) {
    const unsigned char bytes[kLightFieldHeaderSize] = {
        0x04, 0x03, 0x02, 0x01,                                      // sCount 0x01020304
        0xFF, 0xFF, 0xFF, 0xFF,                                      // tCount -1
        0,    0,    0,    0,    0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,  // refocusDivisor 1.0
        0x00, 0x00, 0x00, 0xC0,                                      // refocusNumerator -2.0
    };
    // Low byte first, so 04 03 02 01 decodes to 0x01020304 on any host; entries the initializer
    // leaves out are zero.
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);
    EXPECT_EQ(h.sCount, 0x01020304);
    EXPECT_EQ(h.tCount, -1);
    EXPECT_EQ(h.refocusDivisor, 1.0f);
    EXPECT_EQ(h.refocusNumerator, -2.0f);

    unsigned char again[kLightFieldHeaderSize];
    // Encoding what was decoded must give back all 40 bytes, zeros included.
    EncodeLightFieldHeader(h, again);
    EXPECT_EQ(std::vector<unsigned char>(again, again + 40), std::vector<unsigned char>(bytes, bytes + 40));
}

// The diagnostic load: the same light field as the constructor, or null for
// a file that gave an empty one, and in either case what was wrong.
TEST(LightFieldLoad, TryLoadSaysWhyAFileGaveNoSamples) {
    TempDir dir;
    LightFieldHeader negative = CountsHeader(2, 2, 2, 2);
    negative.tCount = -2;
    LightFieldHeader twoNegatives = CountsHeader(2, 2, 2, 2);
    twoNegatives.sCount = -2;
    twoNegatives.uCount = -2;
    // 12 samples, or 36 sample bytes, after the header.
    const std::vector<unsigned char> good = LightFieldBytes(CountsHeader(3, 2, 2, 1), Distinct);
    std::vector<unsigned char> longer = good;
    longer.insert(longer.end(), {1, 2, 3});
    WriteFile(dir.File("good.lf"), good);
    WriteFile(dir.File("longer.lf"), longer);
    WriteFile(dir.File("empty.lf"), {});
    WriteFile(dir.File("39.lf"), std::vector<unsigned char>(good.begin(), good.begin() + 39));
    WriteFile(dir.File("negative.lf"), HeaderBytes(negative));
    WriteFile(dir.File("negatives.lf"), HeaderBytes(twoNegatives));
    // 2^30 samples, whose 3 x 2^30 bytes pass the int32 maximum.
    WriteFile(dir.File("large.lf"), HeaderBytes(CountsHeader(1024, 1024, 32, 32)));
    // A zero count loads with no samples and no reported problem.
    WriteFile(dir.File("zero.lf"), HeaderBytes(CountsHeader(5, 0, 3, 3)));
    // The header plus 14 sample bytes, which is four whole samples and two bytes of the fifth; it
    // still loads, but with a ShortSamples report.
    WriteFile(dir.File("cut.lf"), std::vector<unsigned char>(good.begin(), good.begin() + 40 + 14));

    const struct {
        std::string path;
        LightFieldProblem problem;
        std::string says;  // the whole message, or a piece of it
        bool loads;        // TryLoad gives a light field
    } cases[] = {
        {dir.File("absent.lf"), LightFieldProblem::CannotRead,
         "cannot read " + dir.File("absent.lf") + ": No such file or directory", false},
        {"", LightFieldProblem::CannotRead, "no light field file given (an empty path)", false},
        {dir.File(""), LightFieldProblem::CannotRead, "cannot read " + dir.File("") + ": Is a directory", false},
        {dir.File("empty.lf"), LightFieldProblem::ShortHeader, "it is 0 bytes long", false},
        {dir.File("39.lf"), LightFieldProblem::ShortHeader,
         dir.File("39.lf") + " holds no light field samples: it is 39 bytes long, shorter than the 40-byte header",
         false},
        {dir.File("negative.lf"), LightFieldProblem::NegativeCount,
         dir.File("negative.lf") + " holds no light field samples: the counts 2 x -2 x 2 x 2 include a negative one",
         false},
        {dir.File("negatives.lf"), LightFieldProblem::NegativeCount,
         "the counts -2 x 2 x -2 x 2 include a negative one", false},
        {dir.File("large.lf"), LightFieldProblem::TooLarge,
         dir.File("large.lf") +
             " holds no light field samples: the counts 1024 x 1024 x 32 x 32 make more than 2147483647 sample bytes",
         false},
        {dir.File("cut.lf"), LightFieldProblem::ShortSamples,
         dir.File("cut.lf") + " ends inside its samples: it holds 14 of the 36 sample bytes its counts call for; "
                              "the rest are black",
         true},
        {dir.File("good.lf"), LightFieldProblem::None, "", true},
        {dir.File("longer.lf"), LightFieldProblem::None, "", true},
        {dir.File("zero.lf"), LightFieldProblem::None, "", true},
    };

    LightFieldLoadReport report;  // shared, so that every load must reset it
    for (const auto& c : cases) {
        const std::unique_ptr<CLightField> lf = TryLoadLightField(c.path, report);
        EXPECT_EQ(report.problem, c.problem) << c.path << ": " << report.message;
        // A case with no expected text demands an exactly empty message; the others only need
        // their piece to appear somewhere in it.
        if (c.says.empty())
            EXPECT_EQ(report.message, "") << c.path;
        else
            EXPECT_NE(report.message.find(c.says), std::string::npos) << c.path << ": " << report.message;

        // Exactly what the constructor loads.
        const CLightField plain(c.path);
        // Per the table, CannotRead, ShortHeader, NegativeCount and TooLarge give null, while
        // ShortSamples and None give a light field.
        ASSERT_EQ(lf != nullptr, c.loads) << c.path;
        if (!lf) {
            ExpectEmpty(plain, c.path);
            continue;
        }
        EXPECT_EQ(lf->sCount, plain.sCount) << c.path;
        EXPECT_EQ(lf->tCount, plain.tCount) << c.path;
        EXPECT_EQ(lf->uCount, plain.uCount) << c.path;
        EXPECT_EQ(lf->vCount, plain.vCount) << c.path;
        EXPECT_EQ(lf->refocusDivisor, plain.refocusDivisor) << c.path;
        EXPECT_EQ(lf->tShiftDivisor, plain.tShiftDivisor) << c.path;
        ASSERT_EQ(lf->sampleCount, plain.sampleCount) << c.path;
        // For the zero-count file the compared length is 0, so this holds whatever the two
        // pointers are.
        EXPECT_EQ(std::memcmp(lf->samples.get(), plain.samples.get(), 3 * std::size_t(plain.sampleCount)), 0) << c.path;
    }
}

// A FIFO or a device is no light field file: it gives an empty light field
// at once, where reading it would wait for a writer for ever or never end.
TEST(LightFieldLoad, SpecialFilesGiveAnEmptyLightFieldWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.lf");
    // Opening a FIFO for reading blocks until some writer opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero is a device whose reads never reach an end.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        LightFieldLoadReport report;
        // The load runs on its own thread, so the test can give up after 20 seconds instead of
        // hanging.
        auto load = std::async(std::launch::async, [&] { return TryLoadLightField(path, report); });
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Free the loader, which waits for a writer, before failing.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            // The lambda holds path and report by reference, so the load has to finish before they
            // go out of scope.
            load.wait();
            FAIL() << path << ": the load waited";
        }
        EXPECT_EQ(load.get(), nullptr) << path;
        EXPECT_EQ(report.problem, LightFieldProblem::CannotRead) << path;
        EXPECT_EQ(report.message, "cannot read " + path +
                                      (path == fifo ? ": it is a FIFO, not a file" : ": it is a device, not a file"));
        ExpectEmpty(CLightField(path), path);
    }
}

// A FIFO renamed over the file between the loader's look at it and its read
// must not make it wait: a child loads the path again and again while a FIFO
// and a good file take turns at it, and the child is stopped if it waits.
TEST(LightFieldLoad, AFifoRenamedInPlaceWhileLoadingNeverBlocks) {
    TempDir dir;
    const std::string path = dir.File("turns.lf");
    const std::string fifo = dir.File("fifo.next");
    const std::string file = dir.File("file.next");
    const std::vector<unsigned char> good = LightFieldBytes(CountsHeader(2, 2, 2, 2), Distinct);
    // The path starts out as a good file, so the child's first loads find one.
    WriteFile(path, good);

    // The loads run in a child process, so a load stuck on a FIFO can be killed, which a thread
    // could not be.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child loads for two seconds and then calls _exit(0), which ends it without running
        // the exit handlers or destructors it inherited.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            LightFieldLoadReport report;
            TryLoadLightField(path, report);
        }
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    pid_t ended = 0;
    // WNOHANG makes waitpid return 0 while the child runs. The swapping goes on until the child
    // ends or 20 seconds pass.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        ::mkfifo(fifo.c_str(), 0600);
        std::rename(fifo.c_str(), path.c_str());
        WriteFile(file, good);
        std::rename(file.c_str(), path.c_str());
    }
    // If ended is still 0, the deadline passed with the child running; it is killed and reaped
    // before the failure is reported.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "a load waited on the FIFO";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loading child ended with status " << status;
}

// A light field made in memory holds what loading the same file gives; counts
// the loader refuses, or samples that do not match them, give an empty one.
TEST(LightFieldInMemory, HoldsWhatLoadingTheSameFileGives) {
    TempDir dir;
    LightFieldHeader h = CountsHeader(3, 2, 2, 1);
    h.refocusNumerator = -2.25f;
    h.tShiftDivisor = 0.5f;
    const std::vector<unsigned char> bytes = LightFieldBytes(h, Distinct);
    WriteFile(dir.File("a.lf"), bytes);
    const CLightField loaded(dir.File("a.lf"));
    std::vector<Rgb8> samples(12);
    // Copies the file's sample bytes straight into Rgb8 values, three bytes per sample as in the
    // file.
    std::memcpy(samples.data(), bytes.data() + kLightFieldHeaderSize, sizeof(Rgb8) * samples.size());

    // Takes the header, the samples and their count; the count has to equal the header's product,
    // which is 12 here.
    const CLightField made(h, samples.data(), samples.size());
    EXPECT_EQ(made.sampleCount, loaded.sampleCount);
    EXPECT_EQ(made.refocusNumerator, loaded.refocusNumerator);
    EXPECT_EQ(made.tShiftDivisor, loaded.tShiftDivisor);
    ASSERT_NE(made.samples, nullptr);
    EXPECT_EQ(std::memcmp(made.samples.get(), loaded.samples.get(), sizeof(Rgb8) * 12), 0);

    LightFieldHeader negative = h;
    negative.uCount = -2;
    // 11 samples against a product of 12 gives an empty light field, not a partly filled one.
    ExpectEmpty(CLightField(h, samples.data(), 11), "one sample short");
    ExpectEmpty(CLightField(negative, samples.data(), 12), "a negative count");
    // Counts that are too large are refused here as in the loader, whatever samples come with
    // them.
    ExpectEmpty(CLightField(CountsHeader(1024, 1024, 32, 32), samples.data(), 12), "too large");
}

TEST(LightFieldLoad, CountingLoadGivesWhatThePlainLoadGives) {
    // Samples over several of the counting load's 8 MiB reads, and files cut
    // at and around a read's end.
    TempDir dir;
    const LightFieldHeader h = CountsHeader(1024, 1024, 7, 1);  // 22 MB of samples
    const std::vector<unsigned char> whole = LightFieldBytes(h, [](int s, int t, int u, int) {
        return Rgb8{static_cast<std::uint8_t>(s * 7 + u), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(u)};
    });
    // 8 MiB is 8388608 = 3 x 2796202 + 2, so the cut at one read's end falls two bytes into a
    // sample.
    const std::size_t step = std::size_t(8) << 20;
    const struct {
        const char* name;
        std::size_t bytes;  // of the file, header included
    } cases[] = {
        {"whole", whole.size()},
        {"cut at a read's end", kLightFieldHeaderSize + step},
        {"cut just past it", kLightFieldHeaderSize + step + 1},
        {"cut inside a sample", kLightFieldHeaderSize + 2 * step + 2},
        {"header only", kLightFieldHeaderSize},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".lf");
        // Each file is a prefix of the whole one, header included.
        WriteFile(path, std::vector<unsigned char>(whole.begin(), whole.begin() + std::ptrdiff_t(c.bytes)));
        const CLightField plain(path);
        LoadProgress progress;
        const CLightField counted(path, progress);
        ASSERT_EQ(counted.sampleCount, plain.sampleCount) << c.name;
        ASSERT_NE(counted.samples, nullptr) << c.name;
        EXPECT_EQ(std::memcmp(counted.samples.get(), plain.samples.get(), sizeof(Rgb8) * plain.sampleCount), 0)
            << c.name;
        // total is the sample bytes the header claims, 1024 x 1024 x 7 x 3 = 22020096, however
        // short the file is; done is the sample bytes actually present.
        EXPECT_EQ(progress.total.load(), std::int64_t(whole.size() - kLightFieldHeaderSize)) << c.name;
        EXPECT_EQ(progress.done.load(), std::int64_t(c.bytes - kLightFieldHeaderSize)) << c.name;
    }
    // Files that give nothing give nothing counted either.
    WriteFile(dir.File("negative.lf"), HeaderBytes(CountsHeader(2, -2, 2, 2)));
    // A missing file, a negative count and an empty path are all refused before any sample byte is
    // counted.
    for (const std::string& path : {dir.File("absent.lf"), dir.File("negative.lf"), std::string()}) {
        LoadProgress progress;
        ExpectEmpty(CLightField(path, progress), path.c_str());
        EXPECT_EQ(progress.done.load(), 0) << path;
    }
}

TEST(LightFieldLoad, CancelledLoadKeepsNothing) {
    TempDir dir;
    WriteFile(dir.File("a.lf"), LightFieldBytes(CountsHeader(3, 2, 2, 1), Distinct));
    LoadProgress progress;
    // Cancel is set before the load starts, so nothing is read and no samples are kept.
    progress.cancel = true;
    ExpectEmpty(CLightField(dir.File("a.lf"), progress), "cancelled before it read a sample");
    EXPECT_EQ(progress.done.load(), 0);
}
