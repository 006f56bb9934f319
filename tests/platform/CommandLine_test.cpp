// The command-line rule: options start with '-' or '/', except paths (an
// existing file, or an argument with a second '/'); the first plain
// argument is the file name.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/App.h"

namespace {

std::string FileNameOf(const std::vector<std::string>& args) {
    CCommandLineInfo info;
    AfxParseCommandLine(args, info);
    return info.m_strFileName.GetString();
}

std::string Join(const std::vector<std::string>& args) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "] ";
    return joined;
}

TEST(CommandLine, FirstPlainArgumentIsTheFileName) {
    struct Case {
        std::vector<std::string> args;
        std::string fileName;
    };
    const Case cases[] = {
        {{}, ""},
        {{"scene.lf"}, "scene.lf"},
        {{"-x", "scene.lf"}, "scene.lf"},
        {{"/p", "scene.lf"}, "scene.lf"},
        {{"/pt", "scene.lf", "printer"}, "scene.lf"},
        {{"first.lf", "second.lf"}, "first.lf"},
        {{"", "scene.lf"}, "scene.lf"},              // an empty argument leaves the name empty
        {{"my scene.lf"}, "my scene.lf"},            // one argument, spaces and all
        {{"/tmp/scenes/a.lf"}, "/tmp/scenes/a.lf"},  // an absolute path is a path
        {{"/Embedding", "/dde", "-Automation"}, ""},
        {{"-Unregister", "/unregserver", "b.lf"}, "b.lf"},
        {{"/x"}, ""},  // one '/' and no such file: an option
        // "--" ends the options: what follows is plain, whatever it starts with.
        {{"--"}, ""},
        {{"--", "-x.lf"}, "-x.lf"},
        {{"-q", "--", "/p", "b.lf"}, "/p"},
        {{"--", "--"}, "--"},
        {{"", "--", "-"}, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.args), c.fileName) << Join(c.args);
}

TEST(CommandLine, AnExistingFileIsPlainEvenWithAnOptionPrefix) {
    const std::string name = "-existing-" + std::to_string(::getpid()) + ".lf";
    { std::ofstream(name) << "x"; }
    EXPECT_FALSE(AfxIsOptionArgument(name));
    EXPECT_EQ(FileNameOf({"-q", name}), name);
    std::remove(name.c_str());
    EXPECT_TRUE(AfxIsOptionArgument(name));
}

TEST(CommandLine, NoStandardOptionAfterTheEndOfOptions) {
    CCommandLineInfo info;
    AfxParseCommandLine({"--", "/Embedding", "-Automation"}, info);
    EXPECT_FALSE(info.m_bRunEmbedded);
    EXPECT_FALSE(info.m_bRunAutomated);
    EXPECT_EQ(std::string(info.m_strFileName.GetString()), "/Embedding");
}

TEST(CommandLine, StandardOptionsAreRecognisedAndChangeNothingElse) {
    CCommandLineInfo info;
    AfxParseCommandLine({"/EMBEDDING", "-automation", "/UnRegister", "scene.lf"}, info);
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_TRUE(info.m_bRunAutomated);
    EXPECT_TRUE(info.m_bUnregister);
    EXPECT_EQ(std::string(info.m_strFileName.GetString()), "scene.lf");
}

}  // namespace
