#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFaults.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// An image that cannot be written whole (here: past a file size limit, as on
// a full disk) leaves an existing image exactly as it was, no partial file
// beside it, and a message in the system's words.
TEST(RenderOutputFile, AFailedWriteLeavesTheOldImageAndNoPartialOne)
{
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "3x3", "--size", "64x64"}).exitStatus, 0);

    for (const char* name : {"keep.png", "keep.ppm"}) {
        const std::string target = dir.File(name);
        WriteText(target, "the old image");
        ToolResult r;
        {
            FileSizeLimit limit(1000);
            ASSERT_TRUE(limit.Set());
            r = RunTool(RenderTool(), {lf, "-o", target, "--size", "128x128", "--passes", "1"});
        }
        EXPECT_EQ(r.exitStatus, 1) << name;
        EXPECT_NE(r.err.find("cannot write " + target + ": File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadWholeFile(target), "the old image") << name;
        EXPECT_EQ(Listing(dir.File("")), (std::vector<std::string>{"in.lf", name})) << "a file was left behind";
        fs::remove(target);
    }
}

// Outputs that are devices are written in place: a full one gives the
// system's words, and neither tool removes or replaces the node.
TEST(ToolOutputFile, DevicesAreWrittenInPlaceAndNeverRemoved)
{
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const struct {
        const char* node;
        bool sample;  // mirelo-sample writes it, else mirelo-render
    } cases[] = {{"full.png", false}, {"full.ppm", false}, {"full.lf", true}};
    for (const auto& c : cases) {
        const std::string device = SafeDevice(dir, c.node, 7);
        if (device.empty())
            GTEST_SKIP() << "no full device can be made or used here";
        const ToolResult r = c.sample ? RunTool(SampleTool(), {device, "--cameras", "2x2", "--size", "8x8"})
                                      : RunTool(RenderTool(), {lf, "-o", device, "--size", "8x8", "--passes", "1"});
        EXPECT_EQ(r.exitStatus, 1) << c.node;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.node << ": " << r.err;
        EXPECT_TRUE(fs::is_character_file(device)) << c.node << " is no longer the device node";
    }
}

}  // namespace
