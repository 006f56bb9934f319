#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFaults.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// An image that cannot be written whole (here: past a file size limit, as on
// a full disk) leaves an existing image exactly as it was, no partial file
// beside it, and a message in the system's words.
TEST(RenderOutputFile, AFailedWriteLeavesTheOldImageAndNoPartialOne) {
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

// mirelo-pack writes its file as the views are decoded: a write refused
// midway (past a file size limit, as on a full disk) stops it with the
// system's words and leaves the old file and nothing beside it; a full
// device, which takes the file only whole at the end, says so too and stays.
TEST(PackOutputFile, AWriteRefusedWhileTheViewsAreDecodedLeavesTheOldFile) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "5x5", "--size", "64x64"}).exitStatus, 0);
    const std::string views = dir.File("views");
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", lf, "-o", views}).exitStatus, 0);
    const std::string out = dir.File("out");
    fs::create_directory(out);

    const std::string target = out + "/keep.lf";
    WriteText(target, "the old light field");
    ToolResult r;
    {
        FileSizeLimit limit(20000);  // some views fit, the rest do not
        ASSERT_TRUE(limit.Set());
        r = RunTool(PackTool(), {views, "-o", target});
    }
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + target + ": File too large"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(target), "the old light field");
    EXPECT_EQ(Listing(out), std::vector<std::string>{"keep.lf"}) << "a file was left behind";

    const std::string device = SafeDevice(dir, "full.lf", 7);
    if (device.empty()) GTEST_SKIP() << "no full device can be made or used here";
    r = RunTool(PackTool(), {views, "-o", device});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + device + ": No space left on device"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_character_file(device));
}

// Outputs that are devices are written in place: a full one gives the
// system's words, and neither tool removes or replaces the node.
TEST(ToolOutputFile, DevicesAreWrittenInPlaceAndNeverRemoved) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const struct {
        const char* node;
        bool sample;  // mirelo-sample writes it, else mirelo-render
    } cases[] = {{"full.png", false}, {"full.ppm", false}, {"full.lf", true}};
    for (const auto& c : cases) {
        const std::string device = SafeDevice(dir, c.node, 7);
        if (device.empty()) GTEST_SKIP() << "no full device can be made or used here";
        const ToolResult r = c.sample ? RunTool(SampleTool(), {device, "--cameras", "2x2", "--size", "8x8"})
                                      : RunTool(RenderTool(), {lf, "-o", device, "--size", "8x8", "--passes", "1"});
        EXPECT_EQ(r.exitStatus, 1) << c.node;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.node << ": " << r.err;
        EXPECT_TRUE(fs::is_character_file(device)) << c.node << " is no longer the device node";
    }
}

// An output that is the input under another name (a hard or a symbolic
// link) is refused, and the input stays as it was.
TEST(ToolOutputFile, AnOutputThatIsTheInputIsRefused) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const std::string original = ReadWholeFile(lf);
    fs::create_hard_link(lf, dir.File("hard.ppm"));
    fs::create_symlink(lf, dir.File("soft.png"));
    // A mosaic image of 2 x 2 views, to pack onto itself.
    ASSERT_EQ(RunTool(RenderTool(), {lf, "-o", dir.File("mosaic.png"), "--size", "8x8", "--passes", "1"}).exitStatus,
              0);
    const std::string mosaic = ReadWholeFile(dir.File("mosaic.png"));

    const struct {
        const std::string& tool;
        std::vector<std::string> args;
        std::string input;     // what must stay as it was
        std::string contents;  // its contents
    } cases[] = {
        {RenderTool(), {lf, "-o", dir.File("hard.ppm"), "--size", "4x4"}, lf, original},
        {RenderTool(), {lf, "-o", dir.File("soft.png"), "--size", "4x4"}, lf, original},
        {PackTool(),
         {dir.File("mosaic.png"), "--mosaic", "2x2", "-o", dir.File("mosaic.png")},
         dir.File("mosaic.png"),
         mosaic},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.tool << " -o " << c.args[2];
        EXPECT_NE(r.err.find("choose another output"), std::string::npos) << r.err;
        EXPECT_EQ(ReadWholeFile(c.input), c.contents) << c.input << " changed";
    }
}

// Every file a folder holds, with its contents.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return contents;
}

// An output may be no file that the run reads (a view, parameters.cfg,
// mirelo-pack.json, the file unpacked) nor the folder that holds one: each
// is refused before anything is written, and every input stays as it was.
TEST(ToolOutputFile, AnOutputThatTheRunReadsIsRefused) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const std::string views = dir.File("views");
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", lf, "-o", views}).exitStatus, 0);
    fs::create_symlink(views + "/out_01_01.png", dir.File("link.png"));
    // The same views as a benchmark folder, with its parameters.
    const std::string bench = dir.File("bench");
    fs::create_directory(bench);
    for (int i = 0; i < 4; ++i)
        fs::copy_file(views + "/out_0" + std::to_string(i / 2) + "_0" + std::to_string(i % 2) + ".png",
                      bench + "/input_Cam00" + std::to_string(i) + ".png");
    WriteText(bench + "/parameters.cfg",
              "[extrinsics]\nnum_cams_x = 2\nnum_cams_y = 2\nbaseline_mm = 10\nfocus_distance_m = 2\n"
              "[meta]\ndisp_min = -1\ndisp_max = 1\n");
    // A light field file among the folder it is unpacked into, under a view's name and under its own.
    const std::string u = dir.File("u");
    fs::create_directory(u);
    fs::copy_file(lf, u + "/out_00_00.png");
    fs::copy_file(lf, u + "/scene.lf");

    const struct {
        std::vector<std::string> args;
        std::string folder;  // what must stay as it was
    } cases[] = {
        {{views, "-o", views + "/out_00_00.png"}, views},
        {{views, "-o", views + "/mirelo-pack.json"}, views},
        {{views, "-o", dir.File("link.png")}, views},
        {{bench, "-o", bench + "/parameters.cfg"}, bench},
        {{bench, "-o", bench + "/input_Cam003.png"}, bench},
        {{"--unpack", u + "/out_00_00.png", "-o", u}, u},
        {{"--unpack", u + "/scene.lf", "-o", u, "--force"}, u},
        {{"--unpack", u + "/scene.lf", "-o", u + "/scene.lf"}, u},
    };
    for (const auto& c : cases) {
        const auto before = Contents(c.folder);
        const ToolResult r = RunTool(PackTool(), c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.args[0] << " -o " << c.args[2];
        EXPECT_NE(r.err.find("choose another output"), std::string::npos) << r.err;
        EXPECT_EQ(Contents(c.folder), before) << c.args[0] << " -o " << c.args[2] << ": an input changed";
    }
}

// Outputs whose names are as long as the folder allows, or nearly, are
// written and replaced as any other: the temporary name beside them is
// shortened to fit, and nothing of it is left.
TEST(ToolOutputFile, NamesUpToTheLongestAFolderTakesAreWritten) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const std::string out = dir.File("out");
    fs::create_directory(out);

    // Plain letters up to 255 bytes, and two-byte characters, whose
    // shortened stem must not end in half of one.
    std::string accented;
    while (accented.size() + 2 <= 250) accented += "\xc3\xa9";
    const std::string names[] = {std::string(243, 'a') + ".lf",  std::string(244, 'b') + ".ppm",
                                 std::string(248, 'c') + ".png", std::string(251, 'd') + ".lf",
                                 std::string(252, 'e') + ".lf",  accented + ".png"};
    for (const std::string& name : names) {
        const std::string target = out + "/" + name;
        const bool image = name.back() != 'f';
        for (int round = 0; round < 2; ++round) {  // a new file, then a replaced one
            const ToolResult r = image ? RunTool(RenderTool(), {lf, "-o", target, "--size", "4x4", "--passes", "1"})
                                       : RunTool(SampleTool(), {target, "--cameras", "2x2", "--size", "4x4"});
            EXPECT_EQ(r.exitStatus, 0) << name.size() << " bytes: " << r.err;
            EXPECT_EQ(Listing(out), std::vector<std::string>{name}) << name.size() << " bytes";
        }
        fs::remove(target);
    }
}

}  // namespace
