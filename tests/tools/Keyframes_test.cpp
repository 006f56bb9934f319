// The keyframe files of mirelo-render --animate: what reads, what is
// refused (naming the line), and the settings between the keys.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimationOutput.h"
#include "AnimationPlan.h"
#include "Keyframes.h"
#include "ToolArguments.h"

namespace {

// Settings as indices into AnimatedValues, for reading one setting out of a frame's values.
constexpr auto kFocus = std::size_t(AnimatedSetting::Focus);
constexpr auto kDof = std::size_t(AnimatedSetting::DofSize);
constexpr auto kX = std::size_t(AnimatedSetting::TranslateX);
constexpr auto kY = std::size_t(AnimatedSetting::TranslateY);

// Each case gives how many keys it holds and the time of its last key. The cases cover comments,
// blank lines, leading whitespace, tabs, CRLF endings, a leading-dot time and an exponent time.
TEST(Keyframes, GoodFilesRead) {
    struct Case {
        const char* text;
        std::size_t keys;
        double lastTime;
    } cases[] = {
        {"0 focus=2", 1, 0},
        {"0 focus=2 dof-size=3 translate-x=40 translate-y=60\n1.5 focus=8\n", 2, 1.5},
        {"# a comment\n\n  0\tfocus=0 # at the start\n\r\n2 focus=10\r\n", 2, 2},
        {"0 focus=10 dof-size=1 translate-x=0 translate-y=100", 1, 0},  // every end of every range
        {".5 focus=2.25\n1e1 focus=3", 2, 10},
        {"0 translate-x=12.5\n0.001 translate-x=13", 2, 0.001},
    };
    for (const Case& c : cases) {
        std::vector<Keyframe> keys;
        std::string error;
        EXPECT_TRUE(ParseKeyframes(c.text, "k.txt", keys, error)) << c.text << ": " << error;
        EXPECT_EQ(keys.size(), c.keys) << c.text;
        // Checked before back(), which must not be called on an empty vector.
        ASSERT_FALSE(keys.empty()) << c.text;
        EXPECT_EQ(keys.back().time, c.lastTime) << c.text;
    }
}

TEST(Keyframes, BadLinesAreNamedWithTheirReason) {
    struct Case {
        const char* text;
        const char* message;  // what the error says, after the file's name
    } cases[] = {
        {"", "k.txt: holds no keyframes"},
        {"# only a comment\n\n", "k.txt: holds no keyframes"},
        {"focus=2", "k.txt:1: the time 'focus=2'"},
        {"-1 focus=2", "k.txt:1: the time '-1'"},
        {"nan focus=2", "k.txt:1: the time 'nan'"},
        {"inf focus=2", "k.txt:1: the time 'inf'"},
        {"1,5 focus=2", "k.txt:1: the time '1,5'"},
        {"0", "k.txt:1: the key at 0 sets nothing"},
        {"0 focus=2\n0 focus=3", "k.txt:2: the time 0 does not come after"},
        {"0 focus=2\n\n2 focus=3\n1 focus=4", "k.txt:4: the time 1 does not come after the key before it, at 2"},
        {"0 focus", "k.txt:1: 'focus' is not SETTING=VALUE"},
        {"0 zoom=2", "k.txt:1: unknown setting 'zoom'"},
        {"0 Focus=2", "k.txt:1: unknown setting 'Focus'"},
        {"0 focus=10.5", "k.txt:1: focus must be a number from 0 to 10, not '10.5'"},
        {"0 focus=-0.1", "k.txt:1: focus must be"},
        {"0 focus=", "k.txt:1: focus must be"},
        {"0 focus=2x", "k.txt:1: focus must be"},
        {"0 dof-size=0.5", "k.txt:1: dof-size must be a number from 1 to 10"},
        {"0 translate-x=101", "k.txt:1: translate-x must be a number from 0 to 100"},
        {"0 translate-y=nan", "k.txt:1: translate-y must be"},
        {"0 focus=2 focus=3", "k.txt:1: focus is set twice"},
    };
    for (const Case& c : cases) {
        std::vector<Keyframe> keys;
        std::string error;
        EXPECT_FALSE(ParseKeyframes(c.text, "k.txt", keys, error)) << c.text;
        // rfind(message, 0) is 0 only when the error starts with the message, so a shortened
        // message such as "focus must be" accepts any continuation.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " gave: " << error;
    }
}

// Focus has keys at 1 (2) and 3 (6): at 1.5 it is 2 + 4 × 0.5 / 2 = 3, and at 2 it is 4.
// dof-size's one key at 2 gives 5 at every time, and translate-x's one key gives 40. translate-y
// has no key, so it keeps the base's 50. The base focus of 5 never shows, because focus has keys.
TEST(Keyframes, EachSettingIsInterpolatedBetweenItsOwnKeys) {
    std::vector<Keyframe> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyframes("1 focus=2 translate-x=40\n2 dof-size=5\n3 focus=6\n", "k.txt", keys, error)) << error;
    const AnimatedValues base{5, 1, 50, 50};
    struct Case {
        double time;
        AnimatedValues values;
    } cases[] = {
        {0.0, {2, 5, 40, 50}},                         // before a setting's first key: that key's value
        {1.0, {2, 5, 40, 50}}, {1.5, {3, 5, 40, 50}},  // focus from its key at 1 towards its key at 3
        {2.0, {4, 5, 40, 50}}, {3.0, {6, 5, 40, 50}}, {9.0, {6, 5, 40, 50}},  // after the last: held
    };
    for (const Case& c : cases) {
        const AnimatedValues got = ValuesAt(keys, c.time, base);
        for (std::size_t s = 0; s < got.size(); ++s)
            EXPECT_DOUBLE_EQ(got[s], c.values[s]) << "time " << c.time << " setting " << s;
    }
    EXPECT_EQ(ValuesAt(keys, 1.5, base)[kY], 50) << "a setting no key names stays as given";
}

TEST(AnimationPlan, TheBuiltInKindsLoopAndTheKeysSetTheLength) {
    const AnimatedValues base{5, 1, 50, 50};
    std::string error;
    AnimationRequest focus;
    // The kind is left at its default, which the expected values show sweeps focus. Four frames go
    // 0, 5, 10, 5, so frame 0 does not come back at the end.
    focus.frames = 4;
    const std::vector<AnimatedValues> sweep = PlanAnimation(focus, {}, base, error);
    ASSERT_EQ(sweep.size(), 4u);
    EXPECT_EQ(std::vector<double>({sweep[0][kFocus], sweep[1][kFocus], sweep[2][kFocus], sweep[3][kFocus]}),
              std::vector<double>({0, 5, 10, 5}));

    AnimationRequest aperture;
    aperture.kind = AnimationKind::Aperture;
    const std::vector<AnimatedValues> wide = PlanAnimation(aperture, {}, base, error);
    // With frames unset, the plan has kDefaultAnimationFrames frames, and the aperture peaks at 10
    // halfway through.
    ASSERT_EQ(wide.size(), std::size_t(kDefaultAnimationFrames));
    EXPECT_EQ(wide[0][kDof], 1);
    EXPECT_EQ(wide[std::size_t(kDefaultAnimationFrames / 2)][kDof], 10);

    AnimationRequest orbit;
    orbit.kind = AnimationKind::Orbit;
    orbit.frames = 8;
    orbit.orbitRadius = 10;
    // Every orbit frame lies at radius 10 around the base position (50, 50), so the squared
    // distance is 100.
    for (const AnimatedValues& v : PlanAnimation(orbit, {}, base, error))
        EXPECT_NEAR((v[kX] - 50) * (v[kX] - 50) + (v[kY] - 50) * (v[kY] - 50), 100, 1e-9);
    // From x 95, a radius of 10 would reach 105, past 100, so the plan is empty with an error.
    EXPECT_TRUE(PlanAnimation(orbit, {}, AnimatedValues{5, 1, 95, 50}, error).empty());
    EXPECT_NE(error.find("leaves the camera plane"), std::string::npos) << error;

    std::vector<Keyframe> keys;
    ASSERT_TRUE(ParseKeyframes("0 focus=1\n2.5 focus=6\n", "k.txt", keys, error));
    AnimationRequest keyed;
    keyed.kind = AnimationKind::Keyframes;
    keyed.fps = 2;
    // At 2 frames a second over 2.5 seconds, the times are 0 to 2.5 in steps of 0.5: six frames.
    EXPECT_EQ(PlanAnimation(keyed, keys, base, error).size(), 6u) << "times 0, 0.5 ... 2.5";
    keyed.frames = 2;
    EXPECT_EQ(PlanAnimation(keyed, keys, base, error).size(), 2u) << "--frames cuts it short";
}

// The height is 48 in every case. A width of 63 is refused for .mp4 but accepted for .webm and
// .gif. An accepted case's empty message is found in any error, so only refused cases check the
// text.
TEST(AnimationOutput, TheNameChoosesVideoOrNumberedFrames) {
    struct Case {
        const char* output;
        int width;
        std::optional<AnimationTarget> target;
        const char* message;  // part of the error, when refused
    } cases[] = {
        {"a.mp4", 64, AnimationTarget::Video, ""},
        {"a.WebM", 63, AnimationTarget::Video, ""},
        {"a.gif", 63, AnimationTarget::Video, ""},
        {"f_%03d.png", 63, AnimationTarget::ImageFrames, ""},
        {"f_%d.ppm", 64, AnimationTarget::ImageFrames, ""},
        {"a.mp4", 63, std::nullopt, "even width and height"},
        {"a.avi", 64, std::nullopt, ".mp4, .webm, .gif or numbered .png"},
        {"folder", 64, std::nullopt, ".mp4, .webm, .gif or numbered .png"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimationTargetOf(c.output, c.width, 48, error), c.target) << c.output;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.output << ": " << error;
    }
    // A PNG name without its one frame number is a mistake of the pattern.
    for (const char* bad : {"f.png", "f%d%d.png", "f%s.png"}) {
        std::string error;
        EXPECT_THROW(AnimationTargetOf(bad, 64, 48, error), UsageError) << bad;
    }
}

}  // namespace
