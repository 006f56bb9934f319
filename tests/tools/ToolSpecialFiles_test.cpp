#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

// Every input that is not a regular file is refused at once, with the same
// words from each tool: a FIFO with no writer, one whose writer never writes,
// and an endless device. A tool that waited instead is stopped by the
// watchdog, and fails the case with status 124.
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
    } cases[] = {
        {RenderTool(), {idle, "-o", out + ".png"}, idle},
        {RenderTool(), {held, "-o", out + ".ppm"}, held},
        {RenderTool(), {"/dev/zero", "-o", out + ".png"}, "/dev/zero"},
        {PackTool(), {"--unpack", idle, "-o", out}, idle},
        {PackTool(), {held, "--mosaic", "2x2", "-o", out + ".lf"}, held},
        {PackTool(), {held, "--lenslet", "2", "-o", out + ".lf"}, held},
        {PackTool(), {"/dev/zero", "--mosaic", "2x2", "-o", out + ".lf"}, "/dev/zero"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> watched = {"30", c.tool};
        watched.insert(watched.end(), c.args.begin(), c.args.end());
        const ToolResult r = RunTool("/usr/bin/timeout", watched);
        EXPECT_EQ(r.exitStatus, 1) << c.tool << " " << c.input << " (124: it waited)";
        EXPECT_NE(r.err.find("cannot read " + c.input + ": it is not a regular file"), std::string::npos)
            << c.tool << "\nstderr: " << r.err;
    }
    ::close(writer);
    for (const char* suffix : {".png", ".ppm", ".lf", ""}) EXPECT_FALSE(FileExists(out + suffix)) << suffix;
}

}  // namespace
