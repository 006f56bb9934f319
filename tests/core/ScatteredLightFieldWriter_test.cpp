/*
 * Tests ScatteredLightFieldWriter, which opens a temporary file for a given sample count, takes
 * pieces of samples at any offset through WriteSamplesAt or HandSamplesAt, and on Commit writes
 * the header and replaces the target. The expected file is always LightFieldBytes of the header
 * with Distinct colours, so neither the order of pieces nor the threads may change the result.
 * Failure cases check that each error names the path and that neither the target nor a temporary
 * file is changed or left behind. A FIFO target shows Commit writing the whole file in order from
 * the samples it is given.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CountsHeader.h"
#include "FileFaults.h"
#include "TestLightFields.h"
#include "lightfield/LightFieldWriter.h"
#include "lightfield/ScatteredLightFieldWriter.h"

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string AsString(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Names are sorted so listings compare equal whatever order the directory is iterated in.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Rgb8 Distinct(int s, int t, int u, int v) {
    // Puts s and t in red and u and v in green, so every sample of SmallHeader differs: (3, 2, 1,
    // 1) gives {23, 11, 9}; blue is fixed at 9.
    return Rgb8{static_cast<std::uint8_t>(s + 10 * t), static_cast<std::uint8_t>(u + 10 * v), 9};
}

// The header of a 4 x 3 x 3 x 2 light field, with focus floats that show
// whether the header written last is the one given.
LightFieldHeader SmallHeader() {
    // 4 x 3 x 3 x 2 makes 72 samples; the focus floats set here show in the byte comparison if a
    // header with other values was written.
    LightFieldHeader h = CountsHeader(4, 3, 3, 2);
    h.refocusNumerator = -1.5f;
    h.focusScale = 0.75f;
    return h;
}

std::vector<Rgb8> SamplesOf(const LightFieldHeader& h) {
    std::vector<Rgb8> samples;
    // s varies fastest and v slowest, the order the expected bytes assume, so sample (s, t, u, v)
    // sits at s + 4 * (t + 3 * (u + 3 * v)).
    for (int v = 0; v < h.vCount; ++v)
        for (int u = 0; u < h.uCount; ++u)
            for (int t = 0; t < h.tCount; ++t)
                for (int s = 0; s < h.sCount; ++s) samples.push_back(Distinct(s, t, u, v));
    return samples;
}

// The views (s x t samples each) written last first, each by a thread of
// its own, then the header: the file is the one written in order, and the
// target keeps its old content until Commit. Written in place, or handed
// over from buffers, several views a thread, each buffer reused for the
// next view as it comes back.
TEST(ScatteredLightFieldWriter, ViewsInAnyOrderFromSeveralThreadsMakeTheFileWrittenInOrder) {
    const LightFieldHeader h = SmallHeader();
    const std::vector<Rgb8> samples = SamplesOf(h);
    // A view is the s x t samples with u and v fixed, 12 here, and u x v gives 6 views.
    const std::size_t view = std::size_t(h.sCount * h.tCount), views = std::size_t(h.uCount * h.vCount);
    // Writes the view at first, from buffer where it takes one.
    using Write = std::function<bool(ScatteredLightFieldWriter&, std::size_t, std::vector<Rgb8>&, std::string&)>;
    const struct {
        const char* how;
        Write write;
    } ways[] = {
        {"WriteSamplesAt", [&](ScatteredLightFieldWriter& w, std::size_t first, std::vector<Rgb8>&,
                               std::string& e) { return w.WriteSamplesAt(first, samples.data() + first, view, e); }},
        {"HandSamplesAt",
         [&](ScatteredLightFieldWriter& w, std::size_t first, std::vector<Rgb8>& buffer, std::string& e) {
             // assign copies the view into the thread's own buffer; HandSamplesAt takes the buffer
             // by reference, and the next assign reuses it.
             buffer.assign(samples.begin() + std::ptrdiff_t(first), samples.begin() + std::ptrdiff_t(first + view));
             return w.HandSamplesAt(first, buffer, e);
         }},
    };

    for (const auto& way : ways) {
        TempDir dir;
        const std::string target = dir.File("out.lf");
        // The target already holds "old", so the test can see it survive until Commit.
        WriteFile(target, {'o', 'l', 'd'});
        std::string error;
        ScatteredLightFieldWriter writer;
        ASSERT_TRUE(writer.Open(target, samples.size(), error)) << way.how << ": " << error;
        // The counter is atomic because the three threads update it concurrently.
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                std::vector<Rgb8> buffer;
                std::string why;
                // Views are dealt round-robin: thread t takes i = t and t + 3 and writes view
                // views - 1 - i, so thread 0 writes views 5 and 2, and the last view comes first.
                for (std::size_t i = t; i < views; i += 3)
                    if (!way.write(writer, (views - 1 - i) * view, buffer, why)) ++failures;
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(failures, 0) << way.how;
        EXPECT_EQ(ReadBytes(target), "old") << way.how << ": replaced before Commit";
        // Two entries: the old target and the writer's temporary file.
        EXPECT_EQ(Listing(dir.File("")).size(), 2u) << way.how << ": the temporary file sits beside the target";
        ASSERT_TRUE(writer.Commit(h, samples.data(), error)) << way.how << ": " << error;

        EXPECT_EQ(ReadBytes(target), AsString(LightFieldBytes(h, Distinct))) << way.how;
        EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"out.lf"}) << way.how;
    }
}

// Every refused or failed file leaves the old target as it was, and no
// temporary file.
TEST(ScatteredLightFieldWriter, AFailureLeavesTheTargetAsItWas) {
    const LightFieldHeader h = SmallHeader();  // 72 samples
    const std::vector<Rgb8> samples = SamplesOf(h);
    const std::size_t count = samples.size();
    LightFieldHeader other = h;
    // vCount 3 makes 4 * 3 * 3 * 3 = 108 samples, a header that does not fit the 72 written.
    other.vCount = 3;

    const struct {
        const char* what;
        std::function<bool(const std::string& path, std::string& error)> write;
        const char* says;  // a piece of the error; null when nothing is reported
    } cases[] = {
        {"a sample missing",
         [&](const std::string& p, std::string& e) {
             ScatteredLightFieldWriter w;
             // Sample 0 is never written, leaving 71 of 72, which Commit must refuse.
             return w.Open(p, count, e) && w.WriteSamplesAt(1, samples.data() + 1, count - 1, e) &&
                    w.Commit(h, samples.data(), e);
         },
         "only 71 of its 72 samples were written"},
        {"a piece past the end",
         [&](const std::string& p, std::string& e) {
             ScatteredLightFieldWriter w;
             // 13 samples from 60 end at 73, beyond the 72 opened, so the write itself fails.
             return w.Open(p, count, e) && w.WriteSamplesAt(60, samples.data(), 13, e);
         },
         "samples 60 to 73 lie beyond the 72 of the file"},
        {"a header of other counts",
         [&](const std::string& p, std::string& e) {
             ScatteredLightFieldWriter w;
             return w.Open(p, count, e) && w.WriteSamplesAt(0, samples.data(), count, e) &&
                    w.Commit(other, samples.data(), e);
         },
         "the header's counts make 108 samples, not the 72 written"},
        {"more samples than a light field holds",
         [&](const std::string& p, std::string& e) {
             ScatteredLightFieldWriter w;
             // 2^40 samples exceed the limit of 2147483647 sample bytes, so Open itself fails.
             return w.Open(p, std::size_t(1) << 40, e);
         },
         "samples make more than 2147483647 sample bytes"},
        {"abandoned before Commit",
         [&](const std::string& p, std::string& e) {
             {
                 // The writer leaves scope without Commit; the case returns false with no error,
                 // and the checks below still expect the target as it was and no temporary file.
                 ScatteredLightFieldWriter w;
                 EXPECT_TRUE(w.Open(p, count, e) && w.WriteSamplesAt(0, samples.data(), count, e)) << e;
             }
             return false;
         },
         nullptr},
        {"the file system refuses a piece",
         [&](const std::string& p, std::string& e) {
             // The limit of 64 for this scope makes writing all 72 samples fail with the system's
             // "File too large"; Commit then reports that a piece failed.
             const FileSizeLimit limit(64);
             EXPECT_TRUE(limit.Set());
             ScatteredLightFieldWriter w;
             if (!w.Open(p, count, e)) return false;
             std::string first;
             const bool piece = w.WriteSamplesAt(0, samples.data(), count, first);
             EXPECT_FALSE(piece);
             EXPECT_NE(first.find("File too large"), std::string::npos) << first;
             return w.Commit(h, samples.data(), e);
         },
         "a piece of it could not be written"},
        {"the file system refuses a piece handed over",
         [&](const std::string& p, std::string& e) {
             const FileSizeLimit limit(64);
             EXPECT_TRUE(limit.Set());
             ScatteredLightFieldWriter w;
             if (!w.Open(p, count, e)) return false;
             std::vector<Rgb8> piece(samples.begin(), samples.begin() + 36), next(samples.begin() + 36, samples.end());
             std::string first;
             // The first hand-over fails; the next fails with exactly the same error text, and
             // Commit reports it too.
             EXPECT_FALSE(w.HandSamplesAt(0, piece, first));
             EXPECT_NE(first.find("File too large"), std::string::npos) << first;
             std::string later;
             EXPECT_FALSE(w.HandSamplesAt(36, next, later)) << "a piece after the failure";
             EXPECT_EQ(later, first);
             return w.Commit(h, samples.data(), e);
         },
         "File too large"},
    };

    for (const auto& c : cases) {
        TempDir dir;
        const std::string target = dir.File("keep.lf");
        WriteFile(target, {'o', 'l', 'd'});
        std::string error;
        // Every case must fail; where a piece of the error is given, the error must contain it and
        // the target path.
        EXPECT_FALSE(c.write(target, error)) << c.what;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find(target), std::string::npos) << c.what << " names the path: " << error;
        }
        // The target keeps "old" and is the only entry, so no failure leaves a temporary file.
        EXPECT_EQ(ReadBytes(target), "old") << c.what;
        EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"keep.lf"}) << c.what;
    }
}

// A FIFO takes bytes only in order: it takes no pieces, and Commit writes
// the whole file from the samples it is given.
TEST(ScatteredLightFieldWriter, AFifoGetsTheWholeFileAtCommit) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.lf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened first, non-blocking, so opening the FIFO for writing finds a reader
    // and need not block.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const LightFieldHeader h = SmallHeader();
    const std::vector<Rgb8> samples = SamplesOf(h);

    std::string error;
    ScatteredLightFieldWriter writer;
    ASSERT_TRUE(writer.Open(fifo, samples.size(), error)) << error;
    // The pieces written hold wrong colours, yet WriteSamplesAt still succeeds; the bytes received
    // show Commit wrote the samples it was given instead.
    const std::vector<Rgb8> wrong(samples.size(), Rgb8{1, 1, 1});
    EXPECT_TRUE(writer.WriteSamplesAt(0, wrong.data(), wrong.size(), error)) << error;
    ASSERT_TRUE(writer.Commit(h, samples.data(), error)) << error;

    std::string received;
    char buffer[4096];
    // Reads what the pipe holds until read returns 0 or an error; the non-blocking read end never
    // waits.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
    ::close(reader);
    EXPECT_EQ(received, AsString(LightFieldBytes(h, Distinct)));
    // Only the FIFO remains: no temporary file is made beside it.
    EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"pipe.lf"});
}

}  // namespace
