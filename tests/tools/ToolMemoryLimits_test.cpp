#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlackPng.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

// Views of 5000 x 5000 pixels are files of some 25 KB, but 25 MB each as
// Qt decodes them and 75 MB as RGB: under an address space limit, a decode,
// a copy of one or a thread to decode it runs out of memory somewhere,
// wherever the limit falls.
void WriteLargeViews(const std::string& folder) {
    for (const char* name : {"out_00_00.png", "out_00_01.png"}) WriteBlackPng(folder + "/" + name, 5000, 5000, 5000);
}

void WriteLargeMosaic(const std::string& folder) {
    ASSERT_TRUE(WriteBlackPng(folder + "/mosaic.png", 5000, 5000, 5000));
}

// Under each limit mirelo-pack either packs, or fails with status 1 saying
// which file it had no memory to decode, and writes nothing: it never
// crashes, aborts or waits. prlimit sets the limit for the tool alone; the
// watchdog stops a tool that waits (status 124).
TEST(ToolMemoryLimits, PackFailsNamingTheFileItHadNoMemoryFor) {
#ifdef MIRELO_TOOLS_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address space limit";
#endif
    const struct {
        const char* what;
        void (*write)(const std::string& folder);
        std::string input;  // in the folder; empty for the folder itself
        std::vector<std::string> options;
        const char* named;  // the start of the file the message names, in the folder
    } cases[] = {
        {"a folder of large views", WriteLargeViews, "", {"--size", "16x16"}, "out_00_0"},
        {"one large mosaic", WriteLargeMosaic, "mosaic.png", {"--mosaic", "2x2", "--size", "16x16"}, "mosaic.png"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string folder = dir.File("in");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        c.write(folder);
        const std::string input = c.input.empty() ? folder : folder + "/" + c.input;
        for (const int megabytes : {100, 150, 200, 300, 450}) {
            const std::string out = dir.File("out.lf");
            std::vector<std::string> args = {
                "--as=" + std::to_string(megabytes) + "000000", "/usr/bin/timeout", "30", PackTool(), input, "-o", out};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ToolResult r = RunTool("/usr/bin/prlimit", args);
            const std::string where = std::string(c.what) + " under " + std::to_string(megabytes) + " MB";
            EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 1)
                << where << ": status " << r.exitStatus << " (124: it waited)\nstderr: " << r.err;
            if (r.exitStatus == 0) {
                EXPECT_TRUE(FileExists(out)) << where;
            } else {
                EXPECT_NE(r.err.find("not enough memory to decode " + folder + "/" + c.named), std::string::npos)
                    << where << "\nstderr: " << r.err;
                EXPECT_FALSE(FileExists(out)) << where;
            }
            fs::remove(out);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), fs::directory_iterator()), 1)
                << where << ": a file was left behind";
        }
    }
}

}  // namespace
