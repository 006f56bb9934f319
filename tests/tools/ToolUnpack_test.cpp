// mirelo-pack --unpack: a folder that packs back to the same file, written
// all or nothing, and refused where no folder can carry the file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FileFaults.h"
#include "ToolRun.h"
#include "lightfield/LightFieldWriter.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Every entry of folder (hidden ones too) with its contents; "<dir>" for a folder.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadWholeFile(entry.path().string()) : "<not a file>";
    return contents;
}

// A light field of columns x rows cameras of width x height pixels: the
// first views flat, the last of noise (so that its PNG is much larger).
LightFieldHeader Header(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows) {
    LightFieldHeader h;
    h.sCount = width;
    h.tCount = height;
    h.uCount = columns;
    h.vCount = rows;
    h.refocusDivisor = 1.0f;
    h.refocusNumerator = 0.75f;
    h.focusScale = 1.0f;
    h.apertureScale = 1.0f;
    h.sShiftDivisor = -2.5f;
    h.tShiftDivisor = 2.5f;
    return h;
}

void WriteLf(const std::string& path, const LightFieldHeader& h, const std::string& trailing = "") {
    const std::size_t view = std::size_t(h.sCount) * std::size_t(h.tCount);
    const std::size_t count = view * std::size_t(h.uCount) * std::size_t(h.vCount);
    std::vector<Rgb8> samples(count);
    std::minstd_rand random(7);
    for (std::size_t i = 0; i < count; ++i) {
        const auto camera = std::uint8_t(i / view);
        samples[i] = i / view + 1 == std::size_t(h.uCount) * std::size_t(h.vCount)
                         ? Rgb8{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())}
                         : Rgb8{camera, std::uint8_t(40 + camera), std::uint8_t(200 - camera)};
    }
    std::string error;
    ASSERT_TRUE(WriteLightField(path, h, samples.data(), count, error)) << error;
    if (!trailing.empty()) {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        std::fwrite(trailing.data(), 1, trailing.size(), f);
        std::fclose(f);
    }
}

// Unpacking a file the loader accepts and packing the folder gives the file
// back, byte for byte: odd header floats, the most cameras along a side, and
// a folder that held a larger light field's views before (--force).
TEST(UnpackRoundTrip, PackingTheUnpackedFolderGivesTheSameFile) {
    TempDir dir;
    const struct {
        const char* name;
        LightFieldHeader header;
        bool staleFolder;  // unpack over an earlier, larger unpack, with --force
    } cases[] = {
        {"odd header floats",
         [] {
             LightFieldHeader h = Header(5, 4, 3, 2);
             h.refocusDivisor = -0.0f;
             h.refocusNumerator = std::numeric_limits<float>::denorm_min();
             h.focusScale = std::numeric_limits<float>::max();
             h.apertureScale = 0.1f;
             return h;
         }(),
         false},
        {"4096 cameras along a side", Header(1, 1, 4096, 1), false},
        {"over an earlier unpack's views", Header(6, 5, 2, 3), true},
    };
    for (const auto& c : cases) {
        const std::string lf = dir.File(std::string(c.name) + ".lf");
        const std::string folder = dir.File(std::string(c.name) + " views");
        WriteLf(lf, c.header);
        std::vector<std::string> unpack = {"--unpack", lf, "-o", folder};
        if (c.staleFolder) {
            const std::string larger = dir.File("larger.lf");
            WriteLf(larger, Header(6, 5, 4, 4));
            ASSERT_EQ(RunTool(PackTool(), {"--unpack", larger, "-o", folder}).exitStatus, 0);
            // Views of the same places under names a pack reads too, and files
            // that are not the unpack's own, which must stay.
            fs::copy_file(folder + "/out_01_01.png", folder + "/out_00_00_.png");
            fs::copy_file(folder + "/out_01_01.png", folder + "/OUT_3_3.PNG");
            WriteText(folder + "/notes.txt", "mine");
            fs::copy_file(folder + "/out_01_01.png", folder + "/photo.jpg");
            unpack.push_back("--force");
        }
        const ToolResult u = RunTool(PackTool(), unpack);
        ASSERT_EQ(u.exitStatus, 0) << c.name << ": " << u.err;
        const std::string packed = dir.File(std::string(c.name) + " packed.lf");
        const ToolResult p = RunTool(PackTool(), {folder, "-o", packed});
        ASSERT_EQ(p.exitStatus, 0) << c.name << ": " << p.err;
        EXPECT_TRUE(ReadWholeFile(packed) == ReadWholeFile(lf)) << c.name << ": the packed file differs";
        if (c.staleFolder) {
            EXPECT_EQ(ReadWholeFile(folder + "/notes.txt"), "mine");
            EXPECT_TRUE(FileExists(folder + "/photo.jpg"));
            EXPECT_EQ(Contents(folder).size(), 2u * 3u + 3u) << "views, mirelo-pack.json and the two of mine";
        }
    }
}

// A file that no folder can carry is refused before anything is written,
// saying why; the folder is not even made.
TEST(UnpackRefusal, FilesNoFolderCarriesAreRefusedBeforeWriting) {
    TempDir dir;
    const struct {
        const char* name;
        LightFieldHeader header;
        std::string trailing;  // bytes past the samples
        const char* why;
    } cases[] = {
        {"nan",
         [] {
             LightFieldHeader h = Header(2, 2, 2, 2);
             h.refocusNumerator = std::nanf("");
             return h;
         }(),
         "", "refocusNumerator is NaN"},
        {"inf",
         [] {
             LightFieldHeader h = Header(2, 2, 2, 2);
             h.tShiftDivisor = -std::numeric_limits<float>::infinity();
             return h;
         }(),
         "", "tShiftDivisor is infinite"},
        {"wide", Header(1, 1, 4097, 1), "", "at most 4096 along a side"},
        {"tall", Header(1, 1, 1, 4100), "", "at most 4096 along a side"},
        {"trailing", Header(2, 2, 2, 2), "more", "holds 4 bytes past its samples"},
    };
    for (const auto& c : cases) {
        const std::string lf = dir.File(std::string(c.name) + ".lf");
        const std::string folder = dir.File(c.name);
        WriteLf(lf, c.header, c.trailing);
        const ToolResult r = RunTool(PackTool(), {"--unpack", lf, "-o", folder});
        EXPECT_EQ(r.exitStatus, 1) << c.name;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(FileExists(folder)) << c.name << ": the folder was made";
    }
}

// A folder in use is refused without --force and left as it was; with
// --force, a view's name that is no file is still refused, at once.
TEST(UnpackRefusal, AFolderInUseIsLeftAsItWas) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    WriteLf(lf, Header(4, 4, 2, 2));
    const struct {
        const char* name;
        void (*fill)(const std::string& folder);
        bool force;
        const char* why;
    } cases[] = {
        {"a view", [](const std::string& f) { WriteText(f + "/out_00_00.png", "old view"); }, false, "--force"},
        {"settings", [](const std::string& f) { WriteText(f + "/mirelo-pack.json", "{}"); }, false, "--force"},
        {"a photo", [](const std::string& f) { WriteText(f + "/holiday.JPG", "jpeg"); }, false, "--force"},
        {"a FIFO as a view", [](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/out_01_00.png").c_str(), 0600), 0); },
         true, "out_01_00.png there is not a regular file"},
        {"a folder as settings", [](const std::string& f) { fs::create_directory(f + "/mirelo-pack.json"); }, true,
         "mirelo-pack.json there is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string folder = dir.File(c.name);
        fs::create_directory(folder);
        WriteText(folder + "/notes.txt", "mine");
        c.fill(folder);
        const auto before = Contents(folder);
        std::vector<std::string> args = {"30", PackTool(), "--unpack", lf, "-o", folder};
        if (c.force) args.push_back("--force");
        const ToolResult r = RunTool("/usr/bin/timeout", args);
        EXPECT_EQ(r.exitStatus, 1) << c.name << " (124: it waited)";
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Contents(folder), before) << c.name;
    }
}

// A write that fails midway (past a file size limit, as on a full disk)
// leaves the folder exactly as it was, earlier views and all, and no
// temporary file; a folder the unpack made goes again.
TEST(UnpackSafety, AFailedWriteLeavesTheFolderAsItWas) {
    TempDir dir;
    const std::string old = dir.File("old.lf");
    const std::string lf = dir.File("in.lf");
    WriteLf(old, Header(64, 64, 2, 2));
    WriteLf(lf, Header(64, 64, 3, 3));  // its last view, of noise, is far above the limit
    const std::string earlier = dir.File("earlier");
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", old, "-o", earlier}).exitStatus, 0);
    const struct {
        const char* name;
        std::string folder;
        bool exists;
    } cases[] = {{"an earlier unpack", earlier, true}, {"a new folder", dir.File("new"), false}};
    for (const auto& c : cases) {
        const auto before = c.exists ? Contents(c.folder) : std::map<std::string, std::string>{};
        ToolResult r;
        {
            FileSizeLimit limit(4000);
            ASSERT_TRUE(limit.Set());
            r = RunTool(PackTool(), {"--unpack", lf, "-o", c.folder, "--force"});
        }
        EXPECT_EQ(r.exitStatus, 1) << c.name;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << c.name << ": " << r.err;
        if (c.exists)
            EXPECT_EQ(Contents(c.folder), before) << c.name;
        else
            EXPECT_FALSE(FileExists(c.folder)) << c.name;
    }
}

}  // namespace
