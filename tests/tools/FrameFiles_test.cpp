#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameFiles.h"
#include "ToolArguments.h"

namespace {

// What -o names: frames by a pattern's one integer conversion, or in a
// folder with as many digits as the last frame needs; the side file after
// the pattern's name, or the default stem.
TEST(FrameNaming, NamesTheFramesAndTheFileBesideThem) {
    const struct {
        const char* output;
        std::size_t frames;
        std::vector<std::string> paths;  // of frames 0, 1 and frames - 1
        const char* side;
        ImageFormat format;
    } cases[] = {
        {"stack_%02d.png", 3, {"stack_00.png", "stack_01.png", "stack_02.png"}, "stack.txt", ImageFormat::Png},
        {"out/near-%03i.PPM",
         12,
         {"out/near-000.PPM", "out/near-001.PPM", "out/near-011.PPM"},
         "out/near.txt",
         ImageFormat::Ppm},
        {"/tmp/%d.png", 11, {"/tmp/0.png", "/tmp/1.png", "/tmp/10.png"}, "/tmp/stack.txt", ImageFormat::Png},
        {"f%x_%%.png", 0, {}, "", ImageFormat::Png},  // refused: a second '%'
        {"a%#.3xb.png", 17, {"a000b.png", "a0x001b.png", "a0x010b.png"}, "a.txt", ImageFormat::Png},
        {"dir", 3, {"dir/stack_00.png", "dir/stack_01.png", "dir/stack_02.png"}, "dir/stack.txt", ImageFormat::Png},
        {"dir/",
         101,
         {"dir/stack_000.png", "dir/stack_001.png", "dir/stack_100.png"},
         "dir/stack.txt",
         ImageFormat::Png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        if (c.paths.empty()) {
            EXPECT_THROW(ReadFrameNaming(c.output, 3, "stack"), UsageError);
            continue;
        }
        const FrameNaming naming = ReadFrameNaming(c.output, c.frames, "stack");
        EXPECT_EQ(naming.FramePath(0), c.paths[0]);
        EXPECT_EQ(naming.FramePath(1), c.paths[1]);
        EXPECT_EQ(naming.FramePath(c.frames - 1), c.paths[2]);
        EXPECT_EQ(naming.SidePath(".txt"), c.side);
        EXPECT_EQ(naming.format, c.format);
    }
}

}  // namespace
