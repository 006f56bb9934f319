// mirelo-render --animate, run as a user runs it: each format read back with
// FFmpeg's decoders and compared frame by frame with converged stills of the
// same settings, the PNG frames exactly, and the mistakes it refuses.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecodedAnimation.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

class RenderAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ToolResult made = RunTool(SampleTool(), {m_dir.File("lf.lf"), "--cameras", "9x9", "--size", "48x48"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        fs::create_directory(Out());
    }

    std::string Out() const { return m_dir.File("out"); }

    ToolResult Animate(const std::vector<std::string>& options) {
        std::vector<std::string> args = {m_dir.File("lf.lf"), "--size", "64x48"};
        args.insert(args.end(), options.begin(), options.end());
        return RunTool(RenderTool(), args);
    }

    // The converged still of these settings, as mirelo-render --converged gives it.
    RgbImage Still(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {m_dir.File("lf.lf"), "--size", "64x48",
                                         "--converged",       "-o",     m_dir.File("still.ppm")};
        args.insert(args.end(), settings.begin(), settings.end());
        const ToolResult r = RunTool(RenderTool(), args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return ReadPpm(m_dir.File("still.ppm"));
    }

    void WriteKeys(const std::string& name, const std::string& text) { std::ofstream(m_dir.File(name)) << text; }

    TempDir m_dir;
};

// The focus sweep of 10 frames: 0 2 4 6 8 10 8 6 4 2, near to far and back.
const char* const kSweepFocus[] = {"0", "2", "4", "6", "8", "10", "8", "6", "4", "2"};

struct VideoCase {
    const char* extension;
    const char* codec;
    bool yuv420;         // the frames pass through 4:2:0 YUV besides the codec
    double minimumPsnr;  // dB, each frame against its converged still (after 4:2:0 when yuv420)
    double maximumMean;  // the mean absolute difference per channel from the still itself, in levels
};

// The sample's fine coloured detail loses most in 4:2:0, which keeps colour
// at half the resolution: 29 to 36 dB against the still itself, the same
// at any quality. So H.264 and VP9 are held, beyond that, to their own loss
// at near-transparent constant quality (34 to 45 dB here); the GIF's one palette with error
// diffusion to its dither noise (about 41 dB here).
const VideoCase kVideos[] = {
    {"mp4", "h264", true, 34.0, 7.0},
    {"webm", "vp9", true, 32.0, 7.0},
    {"gif", "gif", false, 38.0, 2.0},
};

TEST_F(RenderAnimationTest, EachFormatHoldsTheConvergedFramesWithinItsLoss) {
    std::vector<RgbImage> stills;
    for (const char* focus : kSweepFocus) stills.push_back(Still({"--focus", focus}));
    for (const VideoCase& c : kVideos) {
        SCOPED_TRACE(c.extension);
        const std::string path = Out() + "/sweep." + c.extension;
        const ToolResult r = Animate({"--animate", "focus", "--frames", "10", "--fps", "10", "-o", path});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "") << "quiet off a terminal";
        const DecodedAnimation decoded = DecodeAnimation(path);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.codec, c.codec);
        ASSERT_EQ(decoded.frames.size(), stills.size());
        for (std::size_t i = 0; i < stills.size(); ++i) {
            const DecodedFrame& frame = decoded.frames[i];
            ASSERT_EQ(frame.width, 64);
            ASSERT_EQ(frame.height, 48);
            const std::vector<Rgb8> still = c.yuv420 ? ThroughYuv420(stills[i].pixels, 64, 48) : stills[i].pixels;
            const double psnr = PeakSignalToNoise(frame.pixels, still);
            const double mean = MeanAbsoluteDifference(frame.pixels, stills[i].pixels);
            std::printf("%s frame %zu (focus %s): %.1f dB, mean difference from the still %.2f\n", c.extension, i,
                        kSweepFocus[i], psnr, mean);
            EXPECT_GE(psnr, c.minimumPsnr) << "frame " << i;
            EXPECT_LE(mean, c.maximumMean) << "frame " << i;
            // Nearer its own still than a neighbour's that differs from it by
            // more than the codec's loss: the frames are in order.
            for (std::size_t other : {i - 1, i + 1}) {
                if (other >= stills.size() || stills[other].pixels == stills[i].pixels) continue;
                const std::vector<Rgb8> neighbour =
                    c.yuv420 ? ThroughYuv420(stills[other].pixels, 64, 48) : stills[other].pixels;
                if (PeakSignalToNoise(still, neighbour) >= c.minimumPsnr) continue;
                EXPECT_GT(psnr, PeakSignalToNoise(frame.pixels, neighbour))
                    << "frame " << i << " against the still of frame " << other;
            }
        }
    }
    EXPECT_EQ(Listing(Out()), (std::vector<std::string>{"sweep.gif", "sweep.mp4", "sweep.webm"}));
}

// PNG frames are lossless: each is the converged still exactly, for the
// three built-in kinds.
TEST_F(RenderAnimationTest, PngFramesAreTheConvergedStillsExactly) {
    struct Case {
        const char* kind;
        std::vector<std::string> options;
        std::vector<std::vector<std::string>> frames;  // the still's settings of each frame
    } cases[] = {
        {"focus",
         {"--frames", "5"},
         {{"--focus", "0"}, {"--focus", "4"}, {"--focus", "8"}, {"--focus", "8"}, {"--focus", "4"}}},
        {"aperture",
         {"--frames", "3", "--focus", "3"},
         {{"--dof-size", "1", "--focus", "3"},
          {"--dof-size", "7", "--focus", "3"},
          {"--dof-size", "7", "--focus", "3"}}},
        // Radius 10 about the middle, a quarter turn a frame.
        {"orbit",
         {"--frames", "4", "--orbit-radius", "10"},
         {{"--translate-x", "60", "--translate-y", "50"},
          {"--translate-x", "50", "--translate-y", "60"},
          {"--translate-x", "40", "--translate-y", "50"},
          {"--translate-x", "50", "--translate-y", "40"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> options = {"--animate", c.kind, "-o", Out() + "/" + c.kind + "_%02d.png"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const ToolResult r = Animate(options);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            RgbImage frame;
            std::string error;
            char name[64];
            std::snprintf(name, sizeof name, "/%s_%02zu.png", c.kind, i);
            ASSERT_TRUE(ReadPng(Out() + name, frame, error)) << error;
            EXPECT_TRUE(frame.pixels == Still(c.frames[i]).pixels) << name;
        }
        EXPECT_FALSE(FileExists(Out() + "/" + c.kind + "_" + std::to_string(c.frames.size()) + ".png"));
    }
}

// A keyframe file's settings, interpolated linearly at each frame's time,
// through its last key by default.
TEST_F(RenderAnimationTest, KeyframesAreInterpolatedAtEachFramesTime) {
    WriteKeys("keys.txt",
              "# focus from 2 to 6 over two seconds, the camera moving meanwhile\n"
              "0    focus=2 translate-x=40   # the start\n"
              "\n"
              "1    translate-x=60\n"
              "2.0  focus=6\n");
    const ToolResult r = Animate({"--animate", m_dir.File("keys.txt"), "--fps", "2", "-o", Out() + "/k%d.png"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::vector<std::string>> expected = {{"--focus", "2", "--translate-x", "40"},
                                                            {"--focus", "3", "--translate-x", "50"},
                                                            {"--focus", "4", "--translate-x", "60"},
                                                            {"--focus", "5", "--translate-x", "60"},
                                                            {"--focus", "6", "--translate-x", "60"}};
    EXPECT_EQ(Listing(Out()).size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        RgbImage frame;
        std::string error;
        ASSERT_TRUE(ReadPng(Out() + "/k" + std::to_string(i) + ".png", frame, error)) << error;
        EXPECT_TRUE(frame.pixels == Still(expected[i]).pixels) << "frame " << i;
    }
}

// Every mistake is refused with its exit status and a message that names
// it, and nothing is written.
TEST_F(RenderAnimationTest, MistakesAreRefusedAndWriteNothing) {
    WriteKeys("bad.txt", "0 focus=2\n# fine so far\n1 focus=12\n");
    WriteKeys("backwards.txt", "1 focus=2\n0.5 focus=3\n");
    WriteKeys("long.txt", "0 focus=2\n100000 focus=3\n");
    const std::string out = Out() + "/a.mp4";
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string message;
    } cases[] = {
        {{"--animate", "spin", "-o", out}, 2, "unknown animation 'spin'"},
        {{"--animate", "focus", "--frames", "0", "-o", out}, 2, "--frames"},
        {{"--animate", "focus", "--frames", "100001", "-o", out}, 2, "--frames"},
        {{"--animate", "focus", "--fps", "0", "-o", out}, 2, "--fps"},
        {{"--animate", "focus", "--size", "20000x20000", "-o", out}, 2, "--size"},
        {{"--animate", "focus", "-o", Out() + "/a.avi"}, 2, ".mp4, .webm, .gif or numbered .png"},
        {{"--animate", "focus", "-o", Out() + "/a.png"}, 2, "has no frame number"},
        {{"--animate", "focus", "-o", Out() + "/a%d_%d.png"}, 2, "exactly one integer conversion"},
        {{"--animate", "focus", "-o", Out() + "/a%s.png"}, 2, "exactly one integer conversion"},
        {{"--animate", "focus", "--focal-stack", "3", "-o", out}, 2, "three exports"},
        {{"--animate", "focus", "--seed", "3", "-o", out}, 2, "--seed needs --passes"},
        {{"--animate", "focus", "--focus", "3", "-o", out}, 2, "leave out --focus"},
        {{"--animate", "focus", "--size", "63x48", "-o", out}, 2, "even width and height"},
        {{"--animate", "focus", "--size", "16384x16384", "-o", Out() + "/a.gif"}, 2, "more than FFmpeg's frames hold"},
        {{"--animate", "orbit", "--focus", "11", "-o", out}, 2, "--focus"},
        {{"--animate", "orbit", "--orbit-radius", "0", "-o", out}, 2, "--orbit-radius"},
        {{"--animate", "orbit", "--translate-x", "90", "-o", out}, 2, "leaves the camera plane"},
        {{"--animate", "focus", "--orbit-radius", "5", "-o", out}, 2, "--orbit-radius belongs to --animate orbit"},
        {{"--frames", "10", "-o", Out() + "/a.png"}, 2, "add --animate"},
        {{"--animate", m_dir.File("bad.txt"), "-o", out}, 1, m_dir.File("bad.txt") + ":3: focus must be"},
        {{"--animate", m_dir.File("backwards.txt"), "-o", out}, 1, m_dir.File("backwards.txt") + ":2: the time"},
        {{"--animate", m_dir.File("long.txt"), "-o", out}, 1, "at most 100000 frames"},
        {{"--animate", Out(), "-o", out}, 1, "cannot read the keyframe file"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& option : c.options) shown += option + " ";
        SCOPED_TRACE(shown);
        const ToolResult r = Animate(c.options);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(Listing(Out()).empty());
    }
}

}  // namespace
