#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "lightfield/RgbImage.h"

// Helpers for tests that run the tools as a user would.

struct ToolResult {
    int exitStatus = -1;  // -1 when the tool did not exit normally
    std::string out;      // what it wrote on stdout
    std::string err;      // what it wrote on stderr
};

// Runs program with args (no shell), stdout and stderr captured in files;
// with stdoutPath, stdout goes there instead (out is then empty).
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& stdoutPath = "");

// A tool started in the background, for tests that interrupt it or hold it
// to limits. Its stdout and stderr go to files in a folder of its own.
struct ToolLimit {
    int resource;  // RLIMIT_AS, RLIMIT_NPROC, ...
    unsigned long long value;
};
struct StartedTool {
    int pid = -1;  // -1 when it could not be started
    std::string errPath;
};
// With unprivileged, a tool started by root runs as nobody: root is exempt
// from the limit on processes. Files it reads or writes must allow that.
StartedTool StartTool(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<ToolLimit>& limits = {}, bool unprivileged = false);

// How a started tool ended, waited for at most seconds: after them it is
// killed, and hung is set.
struct ToolEnd {
    bool hung = false;
    bool exited = false;  // else killed by signal
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    std::string err;      // what it wrote on stderr
};
ToolEnd WaitForTool(const StartedTool& tool, double seconds);

bool FileExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);

// The names of the entries of folder, sorted.
std::vector<std::string> Listing(const std::string& folder);

// Reads a binary PPM as the tools write it; fails the test on a bad file.
RgbImage ReadPpm(const std::string& path);

// Reads a PNG as RGB through the importer's decoder. False with the reason.
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

// The tools under test, as the build placed them.
const std::string& SampleTool();
const std::string& RenderTool();
const std::string& PackTool();
const std::string& ViewerProgram();

// Prints a colour as (r, g, b) in failure messages.
inline std::ostream& operator<<(std::ostream& os, const Rgb8& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
