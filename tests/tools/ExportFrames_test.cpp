/*
 * A suite-wide fixture makes one sample light field with the sample tool in a shared temporary
 * directory and opens it once for both tests. The first test checks that each frame RenderFrames
 * hands to its sink matches the still rendered on its own from the same positions, size, passes
 * and seed. The second checks that a sink's refusal ends the export with the sink's reason, and
 * that a view of impossible size fails before the sink is called.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportFrames.h"
#include "ToolRun.h"
#include "lightfield/LightField.h"

namespace {

class ExportFramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        // Made once for the suite, not per test, since both tests only read it.
        const ToolResult made = RunTool(SampleTool(), {s_dir->File("lf.lf"), "--cameras", "5x4", "--size", "12x10"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        s_lightField = new CLightField(s_dir->File("lf.lf"));
    }
    // Deleted in reverse order of creation: the light field goes before the directory that holds
    // its file.
    static void TearDownTestSuite() {
        delete s_lightField;
        delete s_dir;
    }

    // Three frames that differ: near focus, far focus, the camera moved.
    static std::vector<ControlPositions> Sequence() {
        // Each frame sets only some fields; the rest keep their default values.
        std::vector<ControlPositions> frames(3);
        frames[0].focalDistance = 0;
        frames[1].focalDistance = 10;
        frames[2].translateX = 0;
        frames[2].depthOfField = 4;
        return frames;
    }

    static TempDir* s_dir;
    static CLightField* s_lightField;
};

TempDir* ExportFramesTest::s_dir = nullptr;
CLightField* ExportFramesTest::s_lightField = nullptr;

// Each frame is the still of its positions, converged or of the passes
// asked for, and the sink hears them in order.
TEST_F(ExportFramesTest, EachFrameIsTheStillOfItsPositionsInOrder) {
    const std::vector<ControlPositions> frames = Sequence();
    // Passes of 0 are compared with the converged still and passes of 3 with RenderStill at 3
    // passes; the same seed, 17, goes to both, so the pixels can match exactly.
    for (const std::int32_t passes : {0, 3}) {
        SCOPED_TRACE("passes " + std::to_string(passes));
        FrameRendering rendering;
        rendering.width = 9;
        rendering.height = 7;
        rendering.passes = passes;
        rendering.seed = 17;
        rendering.threads = 2;
        std::vector<std::size_t> indices;
        std::vector<RgbImage> got;
        std::string error;
        ASSERT_TRUE(RenderFrames(
            *s_lightField, frames, rendering,
            [&](std::size_t index, const RgbImage& frame, std::string&) {
                indices.push_back(index);
                got.push_back(frame);
                return true;
            },
            error))
            << error;
        ASSERT_EQ(indices, (std::vector<std::size_t>{0, 1, 2}));
        // If frames 0 and 1 came out equal, the comparisons below could not tell a repeated or
        // swapped frame.
        EXPECT_NE(got[0].pixels, got[1].pixels) << "the fixture must tell the frames apart";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const RgbImage still = passes == 0 ? RenderConvergedStill(*s_lightField, frames[i], 9, 7)
                                               : RenderStill(*s_lightField, frames[i], 9, 7, passes, 17);
            EXPECT_EQ(got[i].width, 9);
            EXPECT_EQ(got[i].height, 7);
            EXPECT_TRUE(got[i].pixels == still.pixels) << "frame " << i;
        }
    }
}

// A sink that refuses a frame stops the export with its reason; a view that
// cannot be had says so before any frame goes out.
TEST_F(ExportFramesTest, StopsAtTheFirstFailure) {
    FrameRendering rendering;
    rendering.width = 9;
    rendering.height = 7;
    int heard = 0;
    std::string error;
    EXPECT_FALSE(RenderFrames(
        *s_lightField, Sequence(), rendering,
        [&](std::size_t index, const RgbImage&, std::string& why) {
            ++heard;
            // The sink refuses index 1, so it hears indices 0 and 1 and never frame 2, which makes
            // heard 2.
            if (index == 1) why = "the disk is full";
            return index != 1;
        },
        error));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(error, "the disk is full");

    rendering.width = -1;
    heard = 0;
    EXPECT_FALSE(RenderFrames(
        *s_lightField, Sequence(), rendering, [&](std::size_t, const RgbImage&, std::string&) { return ++heard > 0; },
        error));
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(error, "not enough memory to render a -1x7 view");
}

}  // namespace
