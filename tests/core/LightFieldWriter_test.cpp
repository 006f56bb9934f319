/*
 * Tests for the light-field writer, both the one-call WriteLightField and the streaming
 * LightFieldWriter, which is used by Open, any number of WriteSamples calls and then Commit or
 * Discard. The tests pin the exact file layout: four little-endian 32-bit counts, six
 * little-endian floats, then one RGB triple per sample. They check that the loader reads the file
 * back and that a regular target is replaced only on a successful Commit, by renaming a temporary
 * file from the same folder over it. Failures must leave the target and its folder as they were,
 * with an error that names the path, and FIFOs and devices must be written in place.
 */
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileFaults.h"
#include "TestLightFields.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldWriter.h"

namespace {

// Reads the whole file in binary mode; a path that cannot be opened yields an empty string,
// because the iterator pair then meets end at once.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns expected byte tables into strings, so they compare directly with ReadBytes and gtest
// prints both sides on a mismatch.
std::string AsString(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The names in a folder, sorted: a leftover temporary file shows here.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no defined order, so the names are sorted before any comparison
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link is described itself rather than the file it names; the link test
// relies on that. This is EXPECT rather than ASSERT because ASSERT cannot be used in a function
// that returns a value.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Red encodes s and t and green encodes u and v, so each sample shows its position; for example s
// = 3, t = 2 gives red 23. This stays unambiguous while every count is below 10. Blue is always 7.
Rgb8 Distinct(int s, int t, int u, int v) {
    return Rgb8{static_cast<std::uint8_t>(s + 10 * t), static_cast<std::uint8_t>(u + 10 * v), 7};
}

// The samples of header in file order, coloured by Distinct.
std::vector<Rgb8> DistinctSamples(const LightFieldHeader& h) {
    std::vector<Rgb8> samples;
    // v is the outer loop and s the inner one, so s varies fastest; this is the order that
    // LightFieldBytes(h, Distinct) is compared against.
    for (int v = 0; v < h.vCount; ++v)
        for (int u = 0; u < h.uCount; ++u)
            for (int t = 0; t < h.tCount; ++t)
                for (int s = 0; s < h.sCount; ++s) samples.push_back(Distinct(s, t, u, v));
    return samples;
}

bool Write(const std::string& path, const LightFieldHeader& h, const std::vector<Rgb8>& samples, std::string& error) {
    return WriteLightField(path, h, samples.data(), samples.size(), error);
}

TEST(LightFieldWriter, WritesTheHeaderThenTheSamplesByteForByte) {
    TempDir dir;
    LightFieldHeader h = CountsHeader(2, 1, 1, 1);
    h.refocusDivisor = 1.0f;
    h.refocusNumerator = -2.0f;
    h.focusScale = 0.5f;
    h.apertureScale = 0.25f;
    h.sShiftDivisor = 3.0f;
    h.tShiftDivisor = -0.5f;
    const std::vector<Rgb8> samples = {{1, 2, 3}, {250, 251, 252}};
    std::string error;
    ASSERT_TRUE(Write(dir.File("tiny.lf"), h, samples, error)) << error;

    // Sixteen bytes of counts plus six 4-byte floats make a 40-byte header, so with two 3-byte
    // samples the whole file is 46 bytes.
    const std::vector<unsigned char> expected = {
        2,    0,    0,    0,    1,   0,   0, 0, 1, 0, 0, 0, 1, 0, 0, 0,  // counts 2, 1, 1, 1
        0x00, 0x00, 0x80, 0x3F,                                          // refocusDivisor 1
        0x00, 0x00, 0x00, 0xC0,                                          // refocusNumerator -2
        0x00, 0x00, 0x00, 0x3F,                                          // focusScale 0.5
        0x00, 0x00, 0x80, 0x3E,                                          // apertureScale 0.25
        0x00, 0x00, 0x40, 0x40,                                          // sShiftDivisor 3
        0x00, 0x00, 0x00, 0xBF,                                          // tShiftDivisor -0.5
        1,    2,    3,    250,  251, 252,                                // the two samples
    };
    EXPECT_EQ(ReadBytes(dir.File("tiny.lf")), AsString(expected));
    // dir.File("") names the folder itself.
    EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"tiny.lf"}) << "no temporary file stays";
}

// What the writer writes, whole or in pieces, the loader reads back.
TEST(LightFieldWriter, RoundTripsThroughTheLoader) {
    TempDir dir;
    LightFieldHeader h = CountsHeader(4, 3, 2, 2);
    h.refocusNumerator = -2.25f;
    h.apertureScale = 0.125f;
    h.tShiftDivisor = -0.5f;
    const std::vector<Rgb8> samples = DistinctSamples(h);
    std::string error;
    ASSERT_TRUE(Write(dir.File("whole.lf"), h, samples, error)) << error;
    EXPECT_EQ(ReadBytes(dir.File("whole.lf")), AsString(LightFieldBytes(h, Distinct)));

    LightFieldWriter writer;
    ASSERT_TRUE(writer.Open(dir.File("pieces.lf"), h, error)) << error;
    // The pieces cover samples 0 to 48 without gaps (4 x 3 x 2 x 2 = 48). The {1, 1} piece passes
    // a count of zero, which the writer must accept without error.
    const std::size_t pieces[][2] = {{0, 1}, {1, 1}, {1, 30}, {30, 48}};  // first, end; one of them empty
    for (const auto& piece : pieces)
        ASSERT_TRUE(writer.WriteSamples(samples.data() + piece[0], piece[1] - piece[0], error)) << error;
    ASSERT_TRUE(writer.Commit(error)) << error;
    EXPECT_EQ(ReadBytes(dir.File("pieces.lf")), ReadBytes(dir.File("whole.lf")));

    // The stream is loaded back through CLightField, so the counts, the floats and every sample
    // are checked against what was written.
    const CLightField lf(dir.File("pieces.lf"));
    EXPECT_EQ(lf.sCount, 4);
    EXPECT_EQ(lf.vCount, 2);
    EXPECT_EQ(lf.refocusNumerator, -2.25f);
    EXPECT_EQ(lf.apertureScale, 0.125f);
    EXPECT_EQ(lf.tShiftDivisor, -0.5f);
    ASSERT_EQ(lf.sampleCount, 48);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), lf.samples.get()));

    // A header with a zero count is a file of 40 bytes.
    ASSERT_TRUE(WriteLightField(dir.File("zero.lf"), CountsHeader(3, 0, 2, 2), nullptr, 0, error)) << error;
    // 3 x 0 x 2 x 2 is zero samples, so only the 40-byte header is written, and a null sample
    // pointer with a zero count is accepted.
    EXPECT_EQ(ReadBytes(dir.File("zero.lf")).size(), 40u);
    EXPECT_EQ(Listing(dir.File("")), (std::vector<std::string>{"pieces.lf", "whole.lf", "zero.lf"}));
}

// The target keeps its old content until the new file is complete, then
// the complete file replaces it, with the old file's permission bits.
TEST(LightFieldWriter, ReplacesATargetOnlyOnceComplete) {
    TempDir dir;
    const std::string target = dir.File("target.lf");
    WriteFile(target, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The inode is kept so the test can later tell a rename over the target from a rewrite of the
    // same file.
    const ino_t oldInode = StatOf(target).st_ino;

    const LightFieldHeader h = CountsHeader(3, 2, 2, 1);
    const std::vector<Rgb8> samples = DistinctSamples(h);
    std::string error;
    LightFieldWriter writer;
    ASSERT_TRUE(writer.Open(target, h, error)) << error;
    // Five of the header's 3 x 2 x 2 x 1 = 12 samples are written; the target must still show its
    // old content at this point.
    ASSERT_TRUE(writer.WriteSamples(samples.data(), 5, error)) << error;
    EXPECT_EQ(ReadBytes(target), "old") << "half written";
    const std::vector<std::string> during = Listing(dir.File(""));
    ASSERT_EQ(during.size(), 2u);
    // rfind with position 0 is a prefix test. The temporary file sorts first because '.' comes
    // before 't'.
    EXPECT_EQ(during[0].rfind(".target.lf.", 0), 0u) << "the temporary file sits beside the target: " << during[0];
    ASSERT_TRUE(writer.WriteSamples(samples.data() + 5, samples.size() - 5, error)) << error;
    ASSERT_TRUE(writer.Commit(error)) << error;

    EXPECT_EQ(ReadBytes(target), AsString(LightFieldBytes(h, Distinct)));
    const struct stat st = StatOf(target);
    EXPECT_NE(st.st_ino, oldInode) << "a new file, renamed over the old one";
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"target.lf"});

    // A new file gets the permissions every new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can only be read by setting it, so the two lines above set it to 0 and then restore
    // it. A fresh file is expected to get 0666 less the mask; for example, a mask of 022 gives
    // 0644.
    ASSERT_TRUE(Write(dir.File("new.lf"), h, samples, error)) << error;
    EXPECT_EQ(StatOf(dir.File("new.lf")).st_mode & 07777, 0666u & ~mask);

    // Through a symbolic link: the file it names is replaced, the link stays.
    ASSERT_EQ(::symlink("target.lf", dir.File("link.lf").c_str()), 0);
    const LightFieldHeader other = CountsHeader(1, 1, 1, 1);
    // One sample through the link gives 40 + 3 = 43 bytes in target.lf, which keeps its 0640 mode,
    // while lstat still sees link.lf as a link.
    ASSERT_TRUE(Write(dir.File("link.lf"), other, {Rgb8{9, 8, 7}}, error)) << error;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.File("link.lf")).st_mode));
    EXPECT_EQ(ReadBytes(target).size(), 43u);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(dir.File("")), (std::vector<std::string>{"link.lf", "new.lf", "target.lf"}));
}

// Every refused or failed write leaves an existing target exactly as it was
// (content, inode, permissions) and leaves no temporary file behind.
TEST(LightFieldWriter, AFailedWriteLeavesTheTargetUntouched) {
    // The target of each case is a 3 x 2 x 2 x 1 header, which needs exactly 12 samples.
    const LightFieldHeader h = CountsHeader(3, 2, 2, 1);  // 12 samples
    const std::vector<Rgb8> samples = DistinctSamples(h);
    LightFieldHeader negative = h;
    negative.uCount = -2;
    // 1024 x 1024 x 32 x 32 is 2^30 samples, or 3,221,225,472 bytes, which is above the 2147483647
    // limit that the error message names.
    const LightFieldHeader tooLarge = CountsHeader(1024, 1024, 32, 32);

    const struct {
        const char* what;
        std::function<bool(const std::string& path, std::string& error)> write;
        const char* says;  // a piece of the error; null when nothing is reported
    } cases[] = {
        {"one sample short",
         [&](const std::string& p, std::string& e) { return WriteLightField(p, h, samples.data(), 11, e); },
         "11 samples given, but the header's counts make 12"},
        {"one sample too many",
         [&](const std::string& p, std::string& e) {
             std::vector<Rgb8> more = samples;
             more.push_back(Rgb8{1, 1, 1});
             return Write(p, h, more, e);
         },
         "13 samples given"},
        {"a negative count",
         [&](const std::string& p, std::string& e) { return WriteLightField(p, negative, nullptr, 0, e); },
         "the counts 3 x 2 x -2 x 1 include a negative one"},
        {"more sample bytes than the limit",
         [&](const std::string& p, std::string& e) { return WriteLightField(p, tooLarge, nullptr, 0, e); },
         "make more than 2147483647 sample bytes"},
        {"committed with samples missing",
         [&](const std::string& p, std::string& e) {
             // The && chain stops at the first call that returns false, so each case fails at
             // whichever step refuses, with that step's error.
             LightFieldWriter w;
             return w.Open(p, h, e) && w.WriteSamples(samples.data(), 11, e) && w.Commit(e);
         },
         "only 11 of the header's 12 samples were written"},
        {"committed without a single sample",
         [&](const std::string& p, std::string& e) {
             LightFieldWriter w;
             return w.Open(p, h, e) && w.Commit(e);
         },
         "only 0 of the header's 12 samples"},
        {"streamed past the header's count",
         [&](const std::string& p, std::string& e) {
             LightFieldWriter w;
             // 10 samples and then 3 more make 13, one past the header's 12, so the second
             // WriteSamples is the step that refuses.
             return w.Open(p, h, e) && w.WriteSamples(samples.data(), 10, e) && w.WriteSamples(samples.data(), 3, e) &&
                    w.Commit(e);
         },
         "more samples than the header's 12"},
        {"abandoned before Commit",
         [&](const std::string& p, std::string& e) {
             {
                 // The writer goes out of scope at the closing brace without Commit. The loop
                 // below then checks that no temporary file remains and the target is unchanged.
                 // The lambda reports false itself, so no error text is checked.
                 LightFieldWriter w;
                 EXPECT_TRUE(w.Open(p, h, e) && w.WriteSamples(samples.data(), 12, e)) << e;
             }
             return false;  // never committed
         },
         nullptr},
        {"discarded before Commit",
         [&](const std::string& p, std::string& e) {
             LightFieldWriter w;
             EXPECT_TRUE(w.Open(p, h, e) && w.WriteSamples(samples.data(), 12, e)) << e;
             // After Discard there is nothing left to commit, so Commit must fail and report that
             // no file is open.
             w.Discard();
             return w.Commit(e);
         },
         "no file is open"},
        {"the file system refuses the samples",
         [&](const std::string& p, std::string& e) {
             // The full file would be 40 + 12 x 3 = 76 bytes, more than the 64 given here. The
             // expected error is the system's text for an oversized file.
             const FileSizeLimit limit(64);
             EXPECT_TRUE(limit.Set());
             return Write(p, h, samples, e);
         },
         "File too large"},
    };

    // Each case gets a fresh folder and a target with the unusual mode 0604, so a changed mode
    // cannot pass unnoticed.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string target = dir.File("keep.lf");
        WriteFile(target, {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'});
        ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
        const struct stat before = StatOf(target);

        std::string error;
        EXPECT_FALSE(c.write(target, error)) << c.what;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find(target), std::string::npos) << c.what << " names the path: " << error;
        }
        const struct stat after = StatOf(target);
        EXPECT_EQ(ReadBytes(target), "old file") << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        // The whole st_mode is compared, so both the file type and the permission bits must be
        // unchanged.
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"keep.lf"}) << c.what;
    }
}

TEST(LightFieldWriter, PathsThatCannotBeWrittenSaySo) {
    TempDir dir;
    WriteFile(dir.File("file"), {'x'});
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0777), 0);
    const LightFieldHeader h = CountsHeader(1, 1, 1, 1);
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {dir.File("missing/out.lf"), "cannot create " + dir.File("missing/out.lf") + ": No such file or directory"},
        {dir.File("file/out.lf"), ": Not a directory"},
        {dir.File("folder"), "cannot open " + dir.File("folder") + ": Is a directory"},
        {"", "cannot create : No such file or directory"},
    };
    // The expected texts use "cannot create" for a path that does not exist and "cannot open" for
    // an existing directory, so they pin which step failed as well as the system's reason.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Write(c.path, h, {Rgb8{1, 2, 3}}, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
    }
    // None of the failed writes may leave anything behind, either in the test folder or in the
    // folder that was targeted.
    EXPECT_EQ(Listing(dir.File("")), (std::vector<std::string>{"file", "folder"}));
    EXPECT_EQ(ReadBytes(dir.File("file")), "x");
    EXPECT_TRUE(Listing(dir.File("folder")).empty());
}

// Devices and FIFOs are written in place, never replaced or removed.
TEST(LightFieldWriter, WritesDevicesAndFifosInPlace) {
    // 4 x 3 x 2 x 2 = 48 samples make a 40 + 144 = 184-byte file.
    const LightFieldHeader h = CountsHeader(4, 3, 2, 2);
    const std::vector<Rgb8> samples = DistinctSamples(h);
    std::string error;

    // A FIFO with its reader: the bytes arrive and the FIFO stays. They fit
    // the pipe's buffer, so the reader can take them after the write.
    TempDir dir;
    const std::string fifo = dir.File("pipe.lf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened first and non-blocking, because opening a FIFO for writing waits for a
    // reader and a blocking read open would wait for a writer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(Write(fifo, h, samples, error)) << error;
    std::string received;
    char buffer[4096];
    // The loop ends when read returns 0, once the writer has closed and the FIFO is empty, or
    // returns -1.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
    ::close(reader);
    EXPECT_EQ(received, AsString(LightFieldBytes(h, Distinct)));
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(Listing(dir.File("")), std::vector<std::string>{"pipe.lf"});

    // The null device takes everything.
    const std::string null = SafeDevice(dir, "null", 3);
    // SafeDevice is expected to return an empty path when it cannot give a usable node, and the
    // test is skipped in that case.
    const std::string full = SafeDevice(dir, "full", 7);
    if (null.empty() || full.empty())
        GTEST_SKIP() << "no device nodes of our own, and /dev is writable: a faulty writer could replace them";
    EXPECT_TRUE(Write(null, h, samples, error)) << error;
    EXPECT_TRUE(S_ISCHR(StatOf(null).st_mode));

    // The full device refuses with the system's words, and stays.
    EXPECT_FALSE(Write(full, h, samples, error));
    // The full device takes nothing, and the error must be exactly the writer's "cannot write"
    // prefix, the path and the system's message.
    EXPECT_EQ(error, "cannot write " + full + ": No space left on device");
    EXPECT_TRUE(S_ISCHR(StatOf(full).st_mode));
}

}  // namespace
