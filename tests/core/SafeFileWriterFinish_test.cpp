/*
 * Tests SafeFileWriter's Finish step: files written and finished leave their targets untouched
 * until Commit replaces a target, while Discard removes the temporary file and keeps the old
 * content. Counting directory entries shows that each finished writer keeps one temporary file
 * until it is committed or discarded, and none afterwards.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lightfield/SafeFileWriter.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Entries(const std::string& folder) {
    // Counts every entry in folder, temporary files included.
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Finished files touch no target and hold no open file until each is
// committed; discarding a finished file leaves its target as it was.
TEST(SafeFileWriterFinish, FinishedFilesWaitForCommitOrDiscard) {
    TempDir dir;
    // An empty name gives the folder itself, where targets and temporary files are counted.
    const std::string folder = dir.File("");
    std::vector<std::string> targets = {dir.File("a"), dir.File("b")};
    for (const std::string& target : targets) std::ofstream(target) << "old";

    std::string error;
    std::vector<SafeFileWriter> files(2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(files[i].Open(targets[i], error)) << error;
        ASSERT_TRUE(files[i].Write("new", 3, error)) << error;
        ASSERT_TRUE(files[i].Finish(error)) << error;
        EXPECT_FALSE(files[i].IsOpen());
    }
    for (const std::string& target : targets) EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Entries(folder), 4u) << "the targets and a finished temporary file each";

    ASSERT_TRUE(files[0].Commit(error)) << error;
    files[1].Discard();
    EXPECT_EQ(Read(targets[0]), "new");
    EXPECT_EQ(Read(targets[1]), "old");
    EXPECT_EQ(Entries(folder), 2u) << "no temporary file is left";
    // Once discarded, Commit must fail, so the target cannot be replaced later.
    EXPECT_FALSE(files[1].Commit(error)) << "a discarded file cannot be committed";
}

}  // namespace
