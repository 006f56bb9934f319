#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "BlackPng.h"
#include "TempDir.h"
#include "app/ImportedLightField.h"
#include "lightfield/LightField.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the viewer's import did in a child under an address space limit:
// how the child ended, and what it wrote.
struct LimitedImport {
    int status = 0;       // as waitpid gives it
    bool waited = false;  // the watchdog stopped it
    std::string err;
};

// The child imports path under the limit and exits 0 with no light field
// (its reason on stderr), 2 with one, or as it dies; a child that waits past the
// watchdog is killed.
LimitedImport ImportUnderLimit(const std::string& path, rlim_t bytes, const std::string& errPath) {
    LimitedImport result;
    const pid_t child = ::fork();
    if (child < 0) return result;
    if (child == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(10);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(11);
        LoadProgress progress;
        const ImportOutcome outcome = ImportViewerLightField({path}, ImportOptions(), progress);
        if (!outcome.lightField) std::fprintf(stderr, "mirelo: %s\n", outcome.error.c_str());
        ::_exit(!outcome.lightField ? 0 : 2);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &result.status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &result.status, 0);
        result.waited = true;
    }
    result.err = ReadText(errPath);
    return result;
}

// A folder the viewer imports whose views cannot all be decoded within the
// memory it has gives no light field (the view keeps what it showed) and
// says which file it had no memory for; it never takes the viewer down.
TEST(ImportedLightField, AnImportOutOfMemoryGivesNoLightFieldAndNamesTheFile) {
#ifdef MIRELO_APP_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address space limit";
#endif
    TempDir dir;
    const std::string folder = dir.File("views");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // 5000 x 5000 pixels: 25 KB each as files, 75 MB each as samples.
    for (const char* name : {"out_00_00.png", "out_00_01.png"})
        ASSERT_TRUE(WriteBlackPng(folder + "/" + name, 5000, 5000, 5000));
    for (const rlim_t megabytes : {100, 250, 300, 350}) {
        const LimitedImport r = ImportUnderLimit(folder, megabytes * 1000000, dir.File("stderr"));
        const std::string where = "under " + std::to_string(megabytes) + " MB";
        ASSERT_FALSE(r.waited) << where << ": the import waited";
        ASSERT_TRUE(WIFEXITED(r.status)) << where << ": the import died by signal " << WTERMSIG(r.status)
                                         << "\nstderr: " << r.err;
        EXPECT_NE(WEXITSTATUS(r.status), 2) << where << ": a light field made under a limit this low";
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << where << "\nstderr: " << r.err;
        EXPECT_NE(r.err.find("mirelo: not enough memory "), std::string::npos) << where << "\nstderr: " << r.err;
    }
}

}  // namespace
