/*
 * Checks that mirelo-render explains, in one line of stderr, light field files it cannot use or
 * can only partly use, and that mirelo-sample replaces an existing output while keeping its
 * permissions. Each test builds its inputs in a TempDir, runs the tool through RunTool, then
 * compares the exit status, all of stderr and the files left behind.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CountsHeader.h"
#include "ToolRun.h"
#include "lightfield/LightFieldHeader.h"
#include "lightfield/LightFieldWriter.h"

namespace {

// A header alone, whatever its counts: the writer refuses bad ones.
void WriteHeaderOnly(const std::string& path, const LightFieldHeader& h) {
    // The file holds exactly kLightFieldHeaderSize bytes and no samples.
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(h, bytes);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, f), sizeof bytes);
    ASSERT_EQ(std::fclose(f), 0);
}

// What mirelo-render says of light field files it cannot use, or can only
// partly use, in one line each.
TEST(RenderInput, SaysWhyALightFieldGaveNoSamples) {
    TempDir dir;
    const LightFieldHeader good = CountsHeader(3, 2, 2, 2);
    // Counts 3 x 2 x 2 x 2 make 24 samples; at three bytes each that is the 72 sample bytes the
    // truncation message cites.
    const std::vector<Rgb8> samples(24, Rgb8{200, 100, 50});
    std::string error;
    ASSERT_TRUE(WriteLightField(dir.File("cut.lf"), good, samples.data(), samples.size(), error)) << error;
    // Keeps the 40 header bytes and only 30 of the 72 sample bytes.
    std::filesystem::resize_file(dir.File("cut.lf"), 40 + 30);
    LightFieldHeader negative = good;
    negative.vCount = -2;
    WriteHeaderOnly(dir.File("negative.lf"), negative);
    // 1024 * 1024 * 32 * 32 = 2^30 samples, times 3 bytes is 3221225472, past 2147483647.
    WriteHeaderOnly(dir.File("large.lf"), CountsHeader(1024, 1024, 32, 32));
    WriteHeaderOnly(dir.File("zero.lf"), CountsHeader(3, 2, 0, 2));

    // dir.File("") names the folder itself, which is why reading it reports "Is a directory".
    const struct {
        std::string input;
        int exitStatus;
        std::string err;  // all of stderr
    } cases[] = {
        {dir.File("absent.lf"), 1,
         "mirelo-render: cannot read " + dir.File("absent.lf") + ": No such file or directory\n"},
        {dir.File(""), 1, "mirelo-render: cannot read " + dir.File("") + ": Is a directory\n"},
        {dir.File("negative.lf"), 1,
         "mirelo-render: " + dir.File("negative.lf") +
             " holds no light field samples: the counts 3 x 2 x 2 x -2 include a negative one\n"},
        {dir.File("large.lf"), 1,
         "mirelo-render: " + dir.File("large.lf") +
             " holds no light field samples: the counts 1024 x 1024 x 32 x 32 make more than 2147483647 sample "
             "bytes\n"},
        {dir.File("zero.lf"), 1,
         "mirelo-render: " + dir.File("zero.lf") + " holds no light field samples: a count is zero\n"},
        {dir.File("cut.lf"), 0,
         "mirelo-render: warning: " + dir.File("cut.lf") +
             " ends inside its samples: it holds 30 of the 72 sample bytes its counts call for; the rest are black\n"},
    };
    for (const auto& c : cases) {
        // Clearing the output first makes the FileExists check reflect only this run; only the
        // truncated file, rendered with black fill, exits 0.
        std::remove(dir.File("out.ppm").c_str());
        const ToolResult r =
            RunTool(RenderTool(), {c.input, "-o", dir.File("out.ppm"), "--size", "4x4", "--passes", "1"});
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
        EXPECT_EQ(FileExists(dir.File("out.ppm")), c.exitStatus == 0) << c.input;
    }
}

// mirelo-sample replaces an existing file as a whole, keeping its
// permissions, and leaves no temporary file beside it.
TEST(SampleOutput, ReplacesAnExistingFileKeepingItsPermissions) {
    TempDir dir;
    const std::string out = dir.File("out.lf");
    std::FILE* f = std::fopen(out.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("an older file", f);
    std::fclose(f);
    // chmod after creation so the umask cannot change the mode being checked.
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);

    const ToolResult r = RunTool(SampleTool(), {out, "--cameras", "3x2", "--size", "4x5"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // 40 header bytes plus 3 bytes × 4×5 pixels × 3×2 cameras = 400.
    EXPECT_EQ(ReadWholeFile(out).size(), 40u + 3u * 4 * 5 * 3 * 2);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A single entry shows no temporary file stayed beside the output.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.lf"});
}

}  // namespace
