/*
 * Helpers that run the tools as child processes and read what they leave behind. RunTool spawns a
 * tool and blocks until it ends. StartTool forks a background run that can be held to resource
 * limits and can drop root, and WaitForTool polls it and kills it after a deadline. Both send
 * stdout and stderr to files that are read once the child has been reaped, and WaitForTool is what
 * reaps a StartTool child. The remaining functions read files, folders and images, or return the
 * tool paths the build defines.
 */
#include "ToolRun.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "import/ImageDecoding.h"

// Passed to the child, so each tool sees the test's own environment.
extern char** environ;

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& stdoutPath) {
    TempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture.File("stdout") : stdoutPath;
    const std::string errPath = capture.File("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take effect in the child before exec; O_TRUNC makes a reused stdoutPath start
    // empty.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ToolResult result;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path, as "/usr/bin/timeout" is in the
    // tests.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On failure the result keeps exitStatus -1 and empty output.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    int status = 0;
    // This waits with no time limit; tests that could hang run the tool under /usr/bin/timeout.
    waitpid(pid, &status, 0);
    // A tool ended by a signal leaves exitStatus at -1.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (stdoutPath.empty()) result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

StartedTool StartTool(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<ToolLimit>& limits, bool unprivileged) {
    // One folder is shared by every call, and count keeps the names apart: the first call writes
    // stderr-0 and stderr-0.out, the next stderr-1.
    static TempDir captures;
    static int count = 0;
    StartedTool tool;
    tool.errPath = captures.File("stderr-" + std::to_string(count++));
    const std::string outPath = tool.errPath + ".out";

    // argv is built before fork, so the child only makes the calls that follow.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const bool dropRoot = unprivileged && geteuid() == 0;

    // Between fork and exec only calls that are safe there: the test runs
    // threads of its own.
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(tool.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 126 marks a failure to set up the child; 127, below, marks a failed exec.
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        // Signals as a shell leaves them for a program it starts.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Supplementary groups and the gid are dropped before the uid, because once the uid is
        // changed the process may no longer change its groups.
        if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        for (const ToolLimit& limit : limits) {
            // Soft and hard limits are equal, so the tool cannot raise its soft limit again.
            const struct rlimit value = {rlim_t(limit.value), rlim_t(limit.value)};
            if (setrlimit(limit.resource, &value) != 0) _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // A failed fork leaves pid -1, and WaitForTool then returns a ToolEnd with its defaults.
    if (pid < 0) ADD_FAILURE() << "cannot start " << program;
    tool.pid = pid;
    return tool;
}

ToolEnd WaitForTool(const StartedTool& tool, double seconds) {
    ToolEnd end;
    if (tool.pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        // WNOHANG polls every 5 ms, so a limit of 2 seconds allows about 400 checks before the
        // kill.
        const pid_t done = waitpid(tool.pid, &status, WNOHANG);
        if (done == tool.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            end.hung = true;
            kill(tool.pid, SIGKILL);
            // Reaping after SIGKILL gives a status with exited false and signal SIGKILL.
            waitpid(tool.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // stderr is read even for a hung tool, so the failure message shows how far it got.
    end.err = ReadWholeFile(tool.errPath);
    return end;
}

bool FileExists(const std::string& path) {
    struct stat info;
    // stat follows links, so a dangling link counts as absent.
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened inserts nothing, so the result is an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

RgbImage ReadPpm(const std::string& path) {
    RgbImage image;
    const std::string bytes = ReadWholeFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    EXPECT_EQ(magic, "P6") << path;
    EXPECT_EQ(maxValue, 255) << path;
    // This single get() skips the whitespace after maxValue. For a 4x3 image with the header
    // "P6\n4 3\n255\n", tellg is then 11, and the file must be 11 + 36 = 47 bytes.
    in.get();  // the single whitespace byte before the samples
    const std::size_t header = std::size_t(in.tellg());
    const std::size_t samples = std::size_t(image.width) * std::size_t(image.height);
    EXPECT_EQ(bytes.size(), header + 3 * samples) << path << ": header of " << header << " bytes";
    // On a size mismatch an empty image is returned, so memcpy never reads past the bytes.
    if (bytes.size() != header + 3 * samples) return RgbImage{};
    image.pixels.resize(samples);
    std::memcpy(image.pixels.data(), bytes.data() + header, 3 * samples);
    return image;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    DecodedImage decoded;
    if (!DecodeImage(path, decoded, error)) return false;
    image = std::move(decoded.rgb);
    return true;
}

const std::string& SampleTool() {
    // The tool paths come from macros set by the build; each function returns the same static
    // string every time.
    static const std::string path = MIRELO_SAMPLE_TOOL;
    return path;
}

const std::string& RenderTool() {
    static const std::string path = MIRELO_RENDER_TOOL;
    return path;
}

const std::string& PackTool() {
    static const std::string path = MIRELO_PACK_TOOL;
    return path;
}

const std::string& ViewerProgram() {
    static const std::string path = MIRELO_VIEWER;
    return path;
}
