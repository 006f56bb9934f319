#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Watches a folder for the creation of a hidden file: the temporary file a
// tool writes its output into. inotify tells at once, so the signal that
// follows finds the tool with the file still open.
class HiddenFileWatch {
public:
    explicit HiddenFileWatch(const std::string& folder) : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (m_fd >= 0) inotify_add_watch(m_fd, folder.c_str(), IN_CREATE);
    }
    ~HiddenFileWatch() {
        if (m_fd >= 0) close(m_fd);
    }
    HiddenFileWatch(const HiddenFileWatch&) = delete;
    HiddenFileWatch& operator=(const HiddenFileWatch&) = delete;

    // True once a hidden file has appeared, false after seconds (or when
    // the tool ends first).
    bool Wait(double seconds, int pid) {
        alignas(inotify_event) char buffer[4096];
        for (int waited = 0; waited < seconds * 100; ++waited) {
            pollfd ready = {m_fd, POLLIN, 0};
            if (poll(&ready, 1, 10) > 0) {
                const ssize_t n = read(m_fd, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0 && event->name[0] == '.') return true;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            if (kill(pid, 0) != 0) return false;
        }
        return false;
    }

private:
    int m_fd;
};

struct InterruptCase {
    const char* name;
    const char* tool;  // sample, render, stack (mirelo-render's focal stack), animate (its animation) or pack
    const char* output;
};

std::ostream& operator<<(std::ostream& os, const InterruptCase& c) { return os << c.name; }

class ToolInterruptTest : public ::testing::TestWithParam<InterruptCase> {};

// A tool interrupted while it writes its output removes its temporary file
// and ends by the signal, so that its status says so; the old output stays
// as it was.
TEST_P(ToolInterruptTest, RemovesItsTemporaryFileAndEndsByTheSignal) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "17x17", "--size", "192x192"}).exitStatus, 0);
    const std::string views = dir.File("views");
    if (std::string(c.tool) == "pack") {
        ASSERT_EQ(RunTool(PackTool(), {"--unpack", lf, "-o", views}).exitStatus, 0);
    }
    const std::string out = dir.File("out");
    fs::create_directory(out);
    const std::string target = out + "/" + c.output;

    std::vector<std::string> args;
    const std::string* program = &SampleTool();
    if (std::string(c.tool) == "sample") {
        args = {target, "--cameras", "64x64", "--size", "256x256"};
    } else if (std::string(c.tool) == "render") {
        program = &RenderTool();
        args = {lf, "-o", target, "--size", "4096x4096", "--passes", "1"};
    } else if (std::string(c.tool) == "animate") {
        // Frame after frame into the temporary file (or files): the signal
        // comes while the encoder still writes.
        program = &RenderTool();
        args = {lf, "--animate", "focus", "--frames", "2000", "--size", "128x128", "-o", target};
    } else if (std::string(c.tool) == "stack") {
        // Interrupted once its first frame is written beside its target:
        // neither that one nor the rest nor the listing may stay.
        program = &RenderTool();
        args = {lf, "-o", out + "/stack_%d.ppm", "--focal-stack", "3", "--size", "4096x4096", "--passes", "1"};
    } else {
        program = &PackTool();
        args = {views, "-o", target, "--disparity", "0:1"};
    }

    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signalNumber));
        WriteText(target, "the old output");
        // mirelo-render writes its file in one go (a PNG the same way as a
        // PPM, through the same writer), 50 MB here, and mirelo-pack its
        // views as it decodes them: either may finish before the signal
        // reaches it, or the signal may come just after the output was
        // renamed into place: either way it is tried again.
        ToolEnd end;
        for (int attempt = 0; attempt < 10; ++attempt) {
            HiddenFileWatch watch(out);
            const StartedTool tool = StartTool(*program, args);
            const bool appeared = watch.Wait(120, tool.pid);
            if (appeared) kill(tool.pid, signalNumber);
            end = WaitForTool(tool, 120);
            ASSERT_TRUE(appeared || end.exited) << "no temporary file within 120 s; " << end.err;
            const bool finishedFirst = (end.exited && end.status == 0) ||
                                       (!end.exited && !end.hung && ReadWholeFile(target) != "the old output");
            if (!finishedFirst) break;
            WriteText(target, "the old output");
        }
        EXPECT_FALSE(end.hung) << "the tool did not end within 120 s of the signal";
        EXPECT_FALSE(end.exited) << "exit status " << end.status << "; " << end.err;
        EXPECT_EQ(end.signal, signalNumber) << end.err;
        EXPECT_EQ(Listing(out), std::vector<std::string>{c.output}) << "a temporary file was left behind";
        EXPECT_EQ(ReadWholeFile(target), "the old output");
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolInterruptTest,
                         ::testing::Values(InterruptCase{"sample", "sample", "big.lf"},
                                           InterruptCase{"render_ppm", "render", "big.ppm"},
                                           InterruptCase{"render_focal_stack", "stack", "stack_0.ppm"},
                                           InterruptCase{"pack", "pack", "packed.lf"},
                                           InterruptCase{"animate_mp4", "animate", "sweep.mp4"},
                                           InterruptCase{"animate_gif", "animate", "sweep.gif"},
                                           InterruptCase{"animate_png_frames", "animate", "frame_%04d.png"}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// A focal stack into a folder that it made, interrupted while its frames
// are being written, leaves no folder behind.
TEST(ToolInterrupts, AFocalStackLeavesNoFolderItMade) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "17x17", "--size", "192x192"}).exitStatus, 0);
    const std::string stack = dir.File("out/stack");
    fs::create_directory(dir.File("out"));
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE("signal " + std::to_string(signalNumber));
        const StartedTool tool =
            StartTool(RenderTool(), {lf, "-o", stack, "--focal-stack", "3", "--size", "4096x4096", "--passes", "1"});
        // The folder appears first, then a frame's hidden file in it.
        bool appeared = false;
        for (int waited = 0; waited < 120000 && !appeared && kill(tool.pid, 0) == 0; ++waited) {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(stack, ignored))
                appeared = appeared || entry.path().filename().string()[0] == '.';
            if (!appeared) usleep(1000);
        }
        ASSERT_TRUE(appeared) << "no frame was begun within 120 s";
        kill(tool.pid, signalNumber);
        const ToolEnd end = WaitForTool(tool, 120);
        EXPECT_FALSE(end.hung) << "the tool did not end within 120 s of the signal";
        EXPECT_EQ(end.signal, signalNumber) << end.err;
        EXPECT_EQ(Listing(dir.File("out")), std::vector<std::string>{}) << "the stack's folder was left behind";
    }
}

}  // namespace
