#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "ToolRun.h"

namespace {

const char kFifo[] = "it is a FIFO, not a file";
const char kDevice[] = "it is a device, not a file";

std::string ViewName(int row, int column) {
    char name[32];
    std::snprintf(name, sizeof name, "out_%02d_%02d.png", row, column);
    return name;
}

// Every input that is not a regular file is refused at once, with the same
// words from each tool, which say what it is: a FIFO with no writer, one
// whose writer never writes, and an endless device. A tool that waited
// instead is stopped by the watchdog, and fails the case with status 124.
TEST(ToolSpecialFiles, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempDir dir;
    const std::string idle = dir.File("idle.lf");   // nobody has it open
    const std::string held = dir.File("held.png");  // open for writing here, and never written
    ASSERT_EQ(::mkfifo(idle.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    // Read-write: on Linux that opens a FIFO without waiting, and makes this
    // process a writer that stays silent.
    const int writer = ::open(held.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    const std::string out = dir.File("out");
    const struct {
        const std::string& tool;
        std::vector<std::string> args;
        std::string input;
        const char* what;
    } cases[] = {
        {RenderTool(), {idle, "-o", out + ".png"}, idle, kFifo},
        {RenderTool(), {held, "-o", out + ".ppm"}, held, kFifo},
        {RenderTool(), {"/dev/zero", "-o", out + ".png"}, "/dev/zero", kDevice},
        {PackTool(), {"--unpack", idle, "-o", out}, idle, kFifo},
        {PackTool(), {held, "--mosaic", "2x2", "-o", out + ".lf"}, held, kFifo},
        {PackTool(), {held, "--lenslet", "2", "-o", out + ".lf"}, held, kFifo},
        {PackTool(), {"/dev/zero", "--mosaic", "2x2", "-o", out + ".lf"}, "/dev/zero", kDevice},
    };
    for (const auto& c : cases) {
        std::vector<std::string> watched = {"30", c.tool};
        watched.insert(watched.end(), c.args.begin(), c.args.end());
        const ToolResult r = RunTool("/usr/bin/timeout", watched);
        EXPECT_EQ(r.exitStatus, 1) << c.tool << " " << c.input << " (124: it waited)";
        EXPECT_NE(r.err.find("cannot read " + c.input + ": " + c.what), std::string::npos)
            << c.tool << "\nstderr: " << r.err;
    }
    ::close(writer);
    for (const char* suffix : {".png", ".ppm", ".lf", ""}) EXPECT_FALSE(FileExists(out + suffix)) << suffix;
}

// A view that is no file is named for what it is, in a folder of every
// layout, where it once counted as missing: a FIFO, a link to a device, a
// link that leads round to itself and a folder.
TEST(ToolSpecialFiles, ViewsThatAreNotFilesAreNamedForWhatTheyAre) {
    const SampleGrid grid{16, 12, 2, 2};
    const struct {
        const char* name;
        bool (*make)(const std::string& path);
        const char* what;
    } kinds[] = {
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, kFifo},
        {"link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }, kDevice},
        {"link loop", [](const std::string& p) { return ::symlink(p.c_str(), p.c_str()) == 0; },
         "Too many levels of symbolic links"},
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, "Is a directory"},
    };
    const struct {
        const char* layout;
        std::string view;  // the name of the view made special
        std::vector<std::string> options;
    } layouts[] = {
        {"camera array", ViewName(1, 0), {}},
        {"grid", ViewName(0, 1), {"--grid", "2x2"}},
    };
    for (const auto& layout : layouts) {
        for (const auto& kind : kinds) {
            TempDir dir;
            const std::string folder = dir.File("views");
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column)
                    if (ViewName(row, column) != layout.view)
                        WriteTestPng(folder + "/" + ViewName(row, column), SceneView(grid, row, column));
            const std::string special = folder + "/" + layout.view;
            ASSERT_TRUE(kind.make(special)) << special;

            const std::string out = dir.File("out.lf");
            std::vector<std::string> watched = {"30", PackTool(), folder, "-o", out};
            watched.insert(watched.end(), layout.options.begin(), layout.options.end());
            const ToolResult r = RunTool("/usr/bin/timeout", watched);
            EXPECT_EQ(r.exitStatus, 1) << layout.layout << ", " << kind.name << " (124: it waited)";
            EXPECT_NE(r.err.find("cannot read " + special + ": " + kind.what), std::string::npos)
                << layout.layout << ", " << kind.name << "\nstderr: " << r.err;
            EXPECT_FALSE(FileExists(out)) << layout.layout << ", " << kind.name;
        }
    }
}

// A FIFO renamed over a view between the importer's look at it and its read
// must not make it wait: mirelo-pack packs the folder again and again while
// a FIFO now and then takes the place of the first view for a moment. Each
// run packs or fails; the watchdog stops one that waits (status 124).
TEST(ToolSpecialFiles, AFifoRenamedOverAViewWhilePackingNeverBlocks) {
    const SampleGrid grid{16, 12, 2, 2};
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            WriteTestPng(folder + "/" + ViewName(row, column), SceneView(grid, row, column));
    const std::string view = folder + "/" + ViewName(0, 0);
    const std::string good = ReadWholeFile(view);
    const std::string fifo = dir.File("fifo.next");
    const std::string file = dir.File("file.next");

    std::atomic<bool> done{false};
    std::thread turns([&] {
        while (!done) {
            ::mkfifo(fifo.c_str(), 0600);
            std::rename(fifo.c_str(), view.c_str());
            std::ofstream(file, std::ios::binary) << good;
            std::rename(file.c_str(), view.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(1000));
        }
    });
    int waited = 0;
    for (int run = 0; run < 60 && waited == 0; ++run) {
        const ToolResult r = RunTool("/usr/bin/timeout", {"10", PackTool(), folder, "-o", dir.File("out.lf")});
        EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 1 || r.exitStatus == 124)
            << "status " << r.exitStatus << "\nstderr: " << r.err;
        if (r.exitStatus == 124) ++waited;
    }
    done = true;
    turns.join();
    EXPECT_EQ(waited, 0) << "a run waited on the FIFO";
}

}  // namespace
