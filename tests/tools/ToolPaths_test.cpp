/*
 * Runs the built tools as child processes on names that hold a byte that is not valid UTF-8, and
 * chains them. The sample tool makes a 2x2-camera light field, pack unpacks it to a folder and
 * packs that folder again, render makes a mosaic PNG, and pack reads that mosaic back in. The
 * cases run in order, because each reads what an earlier one wrote.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

// Names that are not valid UTF-8 (byte 0xff) name files as any others do:
// every tool opens, imports and writes them, and the round trip holds.
TEST(ToolPaths, NamesThatAreNotUtf8AreReadAndWritten) {
    TempDir dir;
    const std::string odd = "\xff";
    const std::string lf = dir.File("in" + odd + ".lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "8x8"}).exitStatus, 0);
    const std::string views = dir.File("views" + odd);
    const std::string mosaic = dir.File("mosaic" + odd + ".png");

    // Each case names the tool, its arguments and the path that must exist once it succeeds; for
    // the unpack, that is one view inside the folder.
    const struct {
        const std::string& tool;
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {PackTool(), {"--unpack", lf, "-o", views}, views + "/out_01_01.png"},
        {PackTool(), {views, "-o", dir.File("packed" + odd + ".lf")}, dir.File("packed" + odd + ".lf")},
        {RenderTool(), {lf, "-o", mosaic, "--size", "8x8", "--passes", "1"}, mosaic},
        {PackTool(),
         {mosaic, "--mosaic", "2x2", "-o", dir.File("mosaic" + odd + ".lf")},
         dir.File("mosaic" + odd + ".lf")},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exitStatus, 0) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(FileExists(c.written)) << c.written;
    }
    // The strings are compared with == rather than EXPECT_EQ, so a mismatch does not print two
    // binary files.
    EXPECT_TRUE(ReadWholeFile(dir.File("packed" + odd + ".lf")) == ReadWholeFile(lf)) << "the round trip differs";
}

}  // namespace
