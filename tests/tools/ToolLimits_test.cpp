#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

// Lets the unprivileged user that a limited tool runs as read what the
// test made and write in out.
void OpenToAll(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), fs::is_directory(entry.status())
                                          ? fs::perms::all
                                          : fs::perms::all & ~fs::perms::others_exec & ~fs::perms::group_exec &
                                                ~fs::perms::owner_exec);
    fs::permissions(folder, fs::perms::all);
}

struct Limit {
    const char* name;
    ToolLimit limit;
};

constexpr unsigned long long kMegabyte = 1000ull * 1000ull;

// Each tool under limits on its address space and on the user's processes
// (and so its threads), run as an unprivileged user: it ends by itself, with
// status 0 and its output, or status 1 and a message, and never by a signal,
// never hangs, and leaves no file but its output. The outcomes are printed as
// a table.
TEST(ToolLimits, EveryToolEndsCleanlyUnderLimitsOnMemoryAndThreads) {
    TempDir dir;
    const std::string root = dir.File("");
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "9x9", "--size", "96x96"}).exitStatus, 0);
    const std::string views = dir.File("views");
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", lf, "-o", views}).exitStatus, 0);
    const std::string out = dir.File("out");
    fs::create_directory(out);
    OpenToAll(root);

    // mirelo-render maps some 250 MB of address space only to load its
    // libraries (FFmpeg's codecs among them); below that the dynamic loader
    // refuses to start it, before any of its code runs.
    const Limit limits[] = {
        {"ulimit -v 300 MB", {RLIMIT_AS, 300 * kMegabyte}},
        {"ulimit -v 400 MB", {RLIMIT_AS, 400 * kMegabyte}},
        {"ulimit -v 800 MB", {RLIMIT_AS, 800 * kMegabyte}},
        {"ulimit -v 1500 MB", {RLIMIT_AS, 1500 * kMegabyte}},
        {"ulimit -u 3", {RLIMIT_NPROC, 3}},
        {"ulimit -u 8", {RLIMIT_NPROC, 8}},
        {"ulimit -u 24", {RLIMIT_NPROC, 24}},
    };
    const struct {
        const char* name;
        const std::string& tool;
        std::vector<std::string> args;
        std::vector<std::string> outputs;  // their names in out
    } runs[] = {
        {"mirelo-sample", SampleTool(), {out + "/sample.lf", "--cameras", "9x9", "--size", "96x96"}, {"sample.lf"}},
        {"mirelo-render", RenderTool(), {lf, "-o", out + "/still.png", "--passes", "8"}, {"still.png"}},
        // A view whose buffers alone take 320 MB.
        {"mirelo-render 4096x4096",
         RenderTool(),
         {lf, "-o", out + "/large.ppm", "--size", "4096x4096", "--passes", "1"},
         {"large.ppm"}},
        // A focal stack of two converged frames of that size, and a small
        // one in a folder of its own that a failure must not leave behind.
        {"mirelo-render stack",
         RenderTool(),
         {lf, "-o", out + "/s_%d.ppm", "--focal-stack", "2", "--size", "4096x4096"},
         {"s.txt", "s_0.ppm", "s_1.ppm"}},
        {"mirelo-render stack/", RenderTool(), {lf, "-o", out + "/stack", "--focal-stack", "3"}, {"stack"}},
        {"mirelo-render --epi", RenderTool(), {lf, "-o", out + "/epi.png", "--epi", "row=40"}, {"epi.png"}},
        {"mirelo-pack", PackTool(), {views, "-o", out + "/packed.lf", "--disparity", "0:1"}, {"packed.lf"}},
    };

    std::ostringstream table;
    table << std::left << std::setw(24) << "";
    for (const Limit& l : limits) table << " | " << std::setw(17) << l.name;
    table << "\n";
    for (const auto& run : runs) {
        table << std::setw(24) << run.name;
        for (const Limit& l : limits) {
            SCOPED_TRACE(std::string(run.name) + " under " + l.name);
            const ToolEnd end = WaitForTool(StartTool(run.tool, run.args, {l.limit}, true), 120);
            std::string outcome;
            if (end.hung) {
                outcome = "HUNG";
            } else if (!end.exited) {
                outcome = "SIGNAL " + std::to_string(end.signal);
            } else {
                outcome = "status " + std::to_string(end.status);
            }
            table << " | " << std::setw(17) << outcome;
            EXPECT_FALSE(end.hung) << "still running after 120 s";
            EXPECT_TRUE(end.exited) << "killed by signal " << end.signal << "; it wrote:\n" << end.err;
            EXPECT_TRUE(end.status == 0 || end.status == 1) << "status " << end.status << "; " << end.err;
            if (end.exited && end.status == 1) {
                EXPECT_FALSE(end.err.empty()) << "status 1 without a message";
                EXPECT_EQ(Listing(out), std::vector<std::string>{}) << "a failed run left files";
            }
            if (end.exited && end.status == 0) {
                EXPECT_EQ(Listing(out), run.outputs) << "files beside the output";
            }
            for (const std::string& name : Listing(out)) fs::remove_all(out + "/" + name);
        }
        table << "\n";
    }
    std::cout << table.str();
}

}  // namespace
