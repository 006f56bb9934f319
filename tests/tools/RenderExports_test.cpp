#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SampleScene.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A frame of the stack's listing.
struct ListedFrame {
    std::string file;
    std::string focus;  // as written, so that --focus gets the same number
    double disparity = 0.0;
};

std::vector<ListedFrame> ReadListing(const std::string& path) {
    std::istringstream text(ReadWholeFile(path));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "# frame focus disparity") << path;
    std::vector<ListedFrame> frames;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        ListedFrame frame;
        fields >> frame.file >> frame.focus >> frame.disparity;
        EXPECT_TRUE(fields && fields.eof()) << path << ": '" << line << "'";
        frames.push_back(frame);
    }
    return frames;
}

// A focal stack as mirelo-render is asked for it.
struct StackCase {
    const char* name;
    std::vector<std::string> options;  // besides FILE, -o and --focal-stack
    const char* output;                // a folder, or a pattern in the scratch folder
    int frames;
    std::vector<const char*> files;  // the frames' names, in order
    const char* listing;             // the listing's name
    std::vector<double> focus;       // the frames' positions
    std::vector<std::string> still;  // how mirelo-render renders one frame alone, besides --focus
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const StackCase kStacks[] = {
    {"folder_near_to_far", {}, "stack", 3, {"stack_00.png", "stack_01.png", "stack_02.png"}, "stack.txt",
     {0, 5, 10}, {"--converged"}},
    {"pattern_over_a_range", {"--focus-range", "2.5:7.25"}, "near_%03d.ppm", 4,
     {"near_000.ppm", "near_001.ppm", "near_002.ppm", "near_003.ppm"}, "near.txt",
     {2.5, 2.5 + 4.75 / 3, 2.5 + 2 * 4.75 / 3, 7.25}, {"--converged"}},
    {"progressive_far_to_near", {"--focus-range", "10:0", "--passes", "3", "--seed", "9"}, "%d.png", 2,
     {"0.png", "1.png"}, "stack.txt", {10, 0}, {"--passes", "3", "--seed", "9"}},
    {"one_frame", {}, "one", 1, {"stack_00.png"}, "stack.txt", {0}, {"--converged"}},
};
// clang-format on

class FocalStackTest : public ::testing::TestWithParam<StackCase> {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        const ToolResult made = RunTool(SampleTool(), {s_dir->File("lf.lf"), "--cameras", "5x4", "--size", "24x20"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};

TempDir* FocalStackTest::s_dir = nullptr;

// The stack's frames are the stills at their focus, from the nearest to the
// farthest (or over the range), byte for byte; the listing names each with
// its focus and the disparity in focus there.
TEST_P(FocalStackTest, FramesAreTheStillsAtTheirFocusListedBesideThem) {
    const StackCase& c = GetParam();
    TempDir out;
    const std::string lf = s_dir->File("lf.lf");
    const std::vector<std::string> common = {lf, "--size", "16x12", "--dof-size", "3"};
    const ToolResult r =
        RunTool(RenderTool(),
                With(With(common, {"-o", out.File(c.output), "--focal-stack", std::to_string(c.frames)}), c.options));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress when stderr is not a terminal";

    // Just the frames and the listing.
    const bool folder = std::strchr(c.output, '%') == nullptr;
    const std::string place = folder ? out.File(c.output) : out.File("");
    std::vector<std::string> expected(c.files.begin(), c.files.end());
    expected.push_back(c.listing);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(place), expected);

    const std::vector<ListedFrame> listed = ReadListing(place + "/" + c.listing);
    ASSERT_EQ(listed.size(), c.files.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].file + " at focus " + listed[i].focus);
        EXPECT_EQ(listed[i].file, c.files[i]);
        EXPECT_DOUBLE_EQ(std::stod(listed[i].focus), c.focus[i]);
        if (i > 0 && c.focus[i] > c.focus[i - 1]) {
            EXPECT_LT(listed[i].disparity, listed[i - 1].disparity);
        }
        // The sample focuses its reference disparity at focal distance 1,
        // position 5, and four times as much at 0 as at 10.
        const double expected = c.focus[i] == 5 ? 1.0 : c.focus[i] == 0 ? 2.0 : c.focus[i] == 10 ? 0.5 : 0.0;
        if (expected != 0.0) {
            EXPECT_FLOAT_EQ(listed[i].disparity, expected * kSampleFocusDisparity);
        }

        const std::string extension = c.files[i] + std::strlen(c.files[i]) - 4;
        const std::string still = out.File("still" + extension);
        const ToolResult alone =
            RunTool(RenderTool(), With(With(common, {"-o", still, "--focus", listed[i].focus}), c.still));
        ASSERT_EQ(alone.exitStatus, 0) << alone.err;
        EXPECT_TRUE(ReadWholeFile(place + "/" + c.files[i]) == ReadWholeFile(still));
        fs::remove(still);
    }
    if (listed.size() > 1) {
        EXPECT_NE(ReadWholeFile(place + "/" + c.files[0]), ReadWholeFile(place + "/" + c.files[1]))
            << "the fixture must tell the frames apart";
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, FocalStackTest, ::testing::ValuesIn(kStacks),
                         [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

// On a terminal an export shows a bar that reaches its last frame, and it
// writes what it writes without one.
TEST(ExportProgress, ShowsABarOnATerminal) {
    TempDir dir;
    const std::string lf = dir.File("lf.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "3x3", "--size", "8x8"}).exitStatus, 0);
    const struct {
        std::vector<std::string> options;  // besides FILE and --size 8x8
        const char* last;                  // the bar's last words
        const char* folder;                // where the files go, in dir
        std::vector<std::string> written;  // and which
    } cases[] = {
        {{"-o", dir.File("out/stack"), "--focal-stack", "3"},
         "100% frame 3 of 3",
         "out/stack",
         {"stack.txt", "stack_00.png", "stack_01.png", "stack_02.png"}},
        {{"-o", dir.File("out/sharp.png"), "--all-in-focus"}, "100% frame", "out", {"sharp.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        fs::create_directory(dir.File("out"));
        std::vector<std::string> args = With({RenderTool(), lf, "--size", "8x8"}, c.options);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        // The tool's stderr (and stdout) is a terminal: the pty's other end.
        int terminal = -1;
        const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        std::string shown;
        char buffer[4096];
        for (int waited = 0; waited < 60000; ++waited) {  // a watchdog of 60 s
            pollfd ready = {terminal, POLLIN, 0};
            if (poll(&ready, 1, 1) <= 0) continue;
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;  // the tool has ended and closed its end
            shown.append(buffer, std::size_t(n));
        }
        close(terminal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
        EXPECT_NE(shown.find("mirelo-render: ["), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.last), std::string::npos) << shown;
        EXPECT_EQ(Listing(dir.File(c.folder)), c.written);
        fs::remove_all(dir.File("out"));
    }
}

// Which end is the nearest follows the header: with its refocus numerator
// negated, the disparities in focus are negative, largest at position 10,
// and the stack starts there.
TEST(FocalStackOrder, StartsFromTheEndThatFocusesTheLargestDisparity) {
    TempDir dir;
    const std::string lf = dir.File("lf.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "3x3", "--size", "8x8"}).exitStatus, 0);
    std::string bytes = ReadWholeFile(lf);
    float numerator = 0;
    std::memcpy(&numerator, &bytes[20], 4);
    numerator = -numerator;
    std::memcpy(&bytes[20], &numerator, 4);
    std::FILE* f = std::fopen(lf.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    const ToolResult r = RunTool(RenderTool(), {lf, "-o", dir.File("stack"), "--focal-stack", "3", "--size", "4x4"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<ListedFrame> listed = ReadListing(dir.File("stack/stack.txt"));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].focus, "10");
    EXPECT_EQ(listed[2].focus, "0");
    EXPECT_FLOAT_EQ(listed[0].disparity, -kSampleFocusDisparity / 2);
    EXPECT_FLOAT_EQ(listed[2].disparity, -2 * kSampleFocusDisparity);
}

// Outputs that cannot be written give status 1, a message, and leave
// nothing behind: no frames, no listing, no folder of their own.
TEST(FocalStackFiles, UnwritableOutputsLeaveNothing) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "4x4"}).exitStatus, 0);
    std::FILE* f = std::fopen(dir.File("plain").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    fs::create_directory(dir.File("taken"));
    fs::create_directory(dir.File("taken/stack_01.png"));  // where a frame goes, a folder
    fs::copy_file(lf, dir.File("x_1.png"));                // a light field of a frame's name

    const struct {
        std::string output;
        const char* says;
    } cases[] = {
        {dir.File("missing/stack"), "cannot make the folder"},
        {dir.File("missing/s_%d.png"), "cannot create"},
        {dir.File("plain"), "plain"},
        {dir.File("taken"), "stack_01.png"},
        {dir.File(""), "holds the light field being rendered"},
        {dir.File("x_%d.png"), "x_1.png is the light field being rendered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::vector<std::string> before = Listing(dir.File(""));
        const std::string input = c.output.find("x_") != std::string::npos ? dir.File("x_1.png") : lf;
        const ToolResult r = RunTool(RenderTool(), {input, "-o", c.output, "--focal-stack", "3", "--size", "4x4"});
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir.File("")), before);
        EXPECT_EQ(Listing(dir.File("taken")), std::vector<std::string>{"stack_01.png"});
    }
}

// The epipolar-plane image: row by row, the cameras of the centre row (or
// column), each giving its views' image row (or column), scaled up by a
// whole factor; compared with the views that mirelo-pack unpacks.
TEST(EpipolarImage, RowsAreTheCentreCamerasPixels) {
    TempDir dir;
    const std::string lf = dir.File("lf.lf");
    // Four rows of five cameras: the centre column is 2, the centre row 1.
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "5x4", "--size", "24x20"}).exitStatus, 0);
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", lf, "-o", dir.File("views")}).exitStatus, 0);
    const auto view = [&](int row, int column) {
        char name[64];
        std::snprintf(name, sizeof name, "views/out_%02d_%02d.png", row, column);
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(dir.File(name), image, error)) << error;
        return image;
    };

    const struct {
        const char* epi;
        bool row;
        int index;
        int width, cameras, scale;  // of the image before scaling, and its factor
    } cases[] = {
        {"row=7", true, 7, 24, 5, 26},
        {"row=0", true, 0, 24, 5, 26},
        {"column=23", false, 23, 20, 4, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epi);
        const std::string out = dir.File(std::string(c.epi) + ".ppm");
        const ToolResult r = RunTool(RenderTool(), {lf, "--epi", c.epi, "-o", out});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const RgbImage epi = ReadPpm(out);
        ASSERT_EQ(epi.width, c.width * c.scale);
        ASSERT_EQ(epi.height, c.cameras * c.scale);
        for (int camera = 0; camera < c.cameras; ++camera) {
            const RgbImage v = c.row ? view(1, camera) : view(camera, 2);
            for (int y = camera * c.scale; y < (camera + 1) * c.scale; ++y)
                for (int x = 0; x < epi.width; ++x) {
                    const int at = c.row ? c.index * v.width + x / c.scale : (x / c.scale) * v.width + c.index;
                    ASSERT_EQ(epi.pixels[std::size_t(y) * epi.width + x], v.pixels[std::size_t(at)])
                        << "camera " << camera << ", pixel (" << x << ", " << y << ")";
                }
        }
    }
}

}  // namespace
