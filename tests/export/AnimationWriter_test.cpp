// The export library on its own: synthetic frames written in each format,
// read back with FFmpeg's decoders, and the ways a write can fail.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DecodedAnimation.h"
#include "TempDir.h"
#include "export/AnimationFormat.h"
#include "export/AnimationWriter.h"
#include "export/EncoderThread.h"

namespace fs = std::filesystem;

namespace {

// A frame that changes from one to the next: smooth shading, which the
// codecs keep well, and a bright square that moves, which tells frames apart.
std::vector<Rgb8> TestFrame(int width, int height, int index) {
    std::vector<Rgb8> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb8& p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            p.r = std::uint8_t(40 + 150 * x / width);
            p.g = std::uint8_t(60 + 120 * y / height);
            p.b = std::uint8_t(90 + 8 * index);
            const int left = 4 + 5 * index;
            if (x >= left && x < left + 16 && y >= 20 && y < 36) p = Rgb8{240, 230, 40};
        }
    return pixels;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

struct FormatCase {
    const char* name;
    AnimationFormat format;
    const char* codec;
    double minimumPsnr;  // dB, each frame against the frame that went in
};

// H.264 and VP9 lose most at the square's sharp coloured edge, whose colour
// 4:2:0 keeps at half the resolution (32 to 34 dB here); the GIF's one
// palette of 255 colours for 79000 shades, with error diffusion, adds dither
// noise of a few levels (29 dB).
const FormatCase kFormats[] = {
    {"mp4", AnimationFormat::Mp4, "h264", 30.0},
    {"webm", AnimationFormat::WebM, "vp9", 30.0},
    {"gif", AnimationFormat::Gif, "gif", 27.0},
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }

class AnimationRoundTrip : public testing::TestWithParam<FormatCase> {};

TEST_P(AnimationRoundTrip, EveryFrameComesBackInOrderWithinTheCodecsLoss) {
    const FormatCase& c = GetParam();
    TempDir dir;
    const int width = 96, height = 64, frames = 12;
    AnimationFile animation{dir.File(std::string("out.") + c.name), c.format, width, height, 12};
    std::string error;
    std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter(animation, error);
    ASSERT_TRUE(writer) << error;
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(writer->AddFrame(TestFrame(width, height, i).data(), error)) << error;
    ASSERT_TRUE(writer->Finish(error)) << error;
    EXPECT_EQ(FolderEntries(dir.File("")), std::vector<std::string>{std::string("out.") + c.name})
        << "the temporary file is renamed into place, nothing else remains";

    const DecodedAnimation decoded = DecodeAnimation(animation.path);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.codec, c.codec);
    ASSERT_EQ(decoded.frames.size(), std::size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const DecodedFrame& got = decoded.frames[std::size_t(i)];
        ASSERT_EQ(got.width, width);
        ASSERT_EQ(got.height, height);
        const double psnr = PeakSignalToNoise(got.pixels, TestFrame(width, height, i));
        EXPECT_GE(psnr, c.minimumPsnr) << c.name << " frame " << i;
        // Closer to its own frame than to the neighbours: the order holds.
        for (int other : {i - 1, i + 1}) {
            if (other < 0 || other >= frames) continue;
            EXPECT_GT(psnr, PeakSignalToNoise(got.pixels, TestFrame(width, height, other)))
                << c.name << " frame " << i << " against frame " << other;
        }
    }
}

TEST_P(AnimationRoundTrip, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    const FormatCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File(std::string("old.") + c.name);
    std::ofstream(path) << "old content";
    std::string error;
    {
        std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter({path, c.format, 32, 32, 10}, error);
        ASSERT_TRUE(writer) << error;
        ASSERT_TRUE(writer->AddFrame(TestFrame(32, 32, 0).data(), error)) << error;
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old content");
    EXPECT_EQ(FolderEntries(dir.File("")), std::vector<std::string>{std::string("old.") + c.name});
}

TEST_P(AnimationRoundTrip, AFailedWriteNamesTheFileAndTheCause) {
    const FormatCase& c = GetParam();
    TempDir dir;
    struct Case {
        std::string path;
        const char* cause;
    } cases[] = {
        {dir.File("missing/out") + "." + c.name, "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const Case& failing : cases) {
        std::string error;
        std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter({failing.path, c.format, 64, 64, 10}, error);
        bool ok = writer != nullptr;
        for (int i = 0; ok && i < 20; ++i) ok = writer->AddFrame(TestFrame(64, 64, i).data(), error);
        if (ok) ok = writer->Finish(error);
        EXPECT_FALSE(ok) << failing.path;
        EXPECT_NE(error.find(failing.path), std::string::npos) << error;
        EXPECT_NE(error.find(failing.cause), std::string::npos) << error;
    }
    EXPECT_TRUE(FolderEntries(dir.File("")).empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationRoundTrip, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A GIF's frames are mapped onto its palette by several threads at once,
// each with a graph of its own, and encoded in order as they come: the file
// is the same for any number of them, whether the frames are fewer than the
// threads or many times the frames they hold between them.
TEST(GifWriter, AnyNumberOfMappingThreadsWritesTheSameFile) {
    TempDir dir;
    const int width = 80, height = 48;
    for (int frames : {1, 3, 17}) {
        std::string alone;  // the file of one thread that maps and encodes in turn
        for (int threads : {1, 2, 5, 0}) {
            const AnimationFile animation{dir.File("mapped.gif"), AnimationFormat::Gif, width, height, 10, threads};
            std::string error;
            std::unique_ptr<AnimationWriter> writer = OpenAnimationWriter(animation, error);
            ASSERT_TRUE(writer) << error;
            for (int i = 0; i < frames; ++i)
                ASSERT_TRUE(writer->AddFrame(TestFrame(width, height, i).data(), error)) << error;
            ASSERT_TRUE(writer->Finish(error)) << error;
            std::ifstream in(animation.path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            if (threads == 1)
                alone = bytes;
            else
                EXPECT_TRUE(bytes == alone) << frames << " frames, " << threads << " threads: " << bytes.size()
                                            << " bytes against " << alone.size() << " from one thread";
        }
    }
}

TEST(AnimationFormat, TheExtensionChoosesTheFormatAndTheSizeMustSuitIt) {
    EXPECT_EQ(AnimationFormatOf("a/b.MP4"), AnimationFormat::Mp4);
    EXPECT_EQ(AnimationFormatOf("b.webm"), AnimationFormat::WebM);
    EXPECT_EQ(AnimationFormatOf("b.Gif"), AnimationFormat::Gif);
    for (const char* other : {"b.png", "b.mp4.txt", "mp4", "b.avi", ""})
        EXPECT_EQ(AnimationFormatOf(other), std::nullopt) << other;

    // Every format is encodable here; H.264's 4:2:0 wants even sides.
    for (AnimationFormat f : {AnimationFormat::Mp4, AnimationFormat::WebM, AnimationFormat::Gif})
        EXPECT_EQ(AnimationFormatProblem(f, 320, 240), "") << AnimationFormatName(f);
    EXPECT_NE(AnimationFormatProblem(AnimationFormat::Mp4, 321, 240).find("even"), std::string::npos);
    EXPECT_EQ(AnimationFormatProblem(AnimationFormat::WebM, 321, 239), "");
    EXPECT_EQ(AnimationFormatProblem(AnimationFormat::Gif, 321, 239), "");
    for (AnimationFormat f : {AnimationFormat::Mp4, AnimationFormat::WebM, AnimationFormat::Gif}) {
        EXPECT_EQ(AnimationFormatProblem(f, 16000, 16000), "") << AnimationFormatName(f);
        EXPECT_NE(AnimationFormatProblem(f, 16384, 16384).find("more than FFmpeg's frames hold"), std::string::npos);
    }
    std::string error;
    EXPECT_FALSE(OpenAnimationWriter({"never.mp4", AnimationFormat::Mp4, 33, 32, 10}, error));
    EXPECT_NE(error.find("never.mp4"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists("never.mp4"));
}

// A writer that fails at a given frame, to see the thread pass it on.
class FailingWriter : public AnimationWriter {
public:
    explicit FailingWriter(int failAt, int* added) : m_failAt(failAt), m_added(added) {}
    bool AddFrame(const Rgb8*, std::string& error) override {
        if (*m_added == m_failAt) {
            error = "cannot encode x.mp4: planted failure";
            return false;
        }
        ++*m_added;
        return true;
    }
    bool Finish(std::string&) override { return true; }

private:
    int m_failAt;
    int* m_added;
};

TEST(EncoderThread, AFailureStopsTheRendererAndIsReportedOnce) {
    struct Case {
        int failAt;  // -1: never
        int pushes;
        bool finishes;
    } cases[] = {{-1, 30, true}, {0, 30, false}, {7, 30, false}};
    for (const Case& c : cases) {
        int added = 0;
        EncoderThread thread;
        std::string error;
        ASSERT_TRUE(thread.Start(std::make_unique<FailingWriter>(c.failAt, &added), 2, error));
        int accepted = 0;
        while (accepted < c.pushes && thread.Push(std::vector<Rgb8>(4))) ++accepted;
        EXPECT_EQ(thread.Finish(error), c.finishes) << "fail at " << c.failAt;
        if (c.finishes) {
            EXPECT_EQ(added, c.pushes);
        } else {
            EXPECT_EQ(added, c.failAt);
            EXPECT_EQ(error, "cannot encode x.mp4: planted failure");
            // The queue is bounded: the renderer was stopped soon after.
            EXPECT_LE(accepted, c.failAt + 1 + 2 + 1);
        }
    }
}

TEST(EncoderThread, ADroppedThreadAbandonsTheFile) {
    TempDir dir;
    const std::string path = dir.File("dropped.webm");
    std::string error;
    {
        EncoderThread thread;
        ASSERT_TRUE(thread.Start(OpenAnimationWriter({path, AnimationFormat::WebM, 32, 32, 10}, error), 3, error));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(thread.Push(TestFrame(32, 32, i)));
    }
    EXPECT_TRUE(FolderEntries(dir.File("")).empty());
}

}  // namespace
