#include "ToolRun.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& stdoutPath) {
    TempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture.File("stdout") : stdoutPath;
    const std::string errPath = capture.File("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ToolResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (stdoutPath.empty()) result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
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
    in.get();  // the single whitespace byte before the samples
    const std::size_t header = std::size_t(in.tellg());
    const std::size_t samples = std::size_t(image.width) * std::size_t(image.height);
    EXPECT_EQ(bytes.size(), header + 3 * samples) << path << ": header of " << header << " bytes";
    if (bytes.size() != header + 3 * samples) return RgbImage{};
    image.pixels.resize(samples);
    std::memcpy(image.pixels.data(), bytes.data() + header, 3 * samples);
    return image;
}

const std::string& SampleTool() {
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
