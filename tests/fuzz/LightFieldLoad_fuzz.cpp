// Fuzzes the light field loader and what runs on what it loads: lookups,
// aperture rays and a small render pass, fast and reference side by side.
//
// An input is eight bytes of view settings, then the bytes of a light field
// file:
//   0     view width - 1 (low four bits) and height - 1 (high four bits)
//   1     bit 0 interpolation, bit 1 depth of field, bit 2 a second pass,
//         bit 3 slider positions taken as they come rather than in range
//   2     the SIMD target of the fast pass, an index into those the machine has
//   3..6  the positions of Depth of Field, Focal Distance, Translate X and Y
//   7     the aperture generator's seed
// The file is read through the loader's own stream entry point, from memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <hwy/targets.h>

#include "lightfield/ApertureRandom.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"
#include "render/core/ProgressiveRenderer.h"
#include "render/core/ViewSettings.h"

namespace {

constexpr std::size_t kSettingsSize = 8;

// A file's counts may claim up to kMaxLightFieldSampleBytes, and the loader
// allocates all of it (zeros where the file ends early) before it reads a
// byte of samples. Inputs are a few kilobytes, so everything past a small
// claim is zeros the loader has already shown it can give; refusing larger
// valid claims keeps each run fast and well inside libFuzzer's memory limit.
// Counts the loader refuses (negative, too large) are still run through it.
constexpr std::int64_t kMaxClaimedSampleBytes = std::int64_t(1) << 18;

struct FuzzSettings {
    std::int32_t width = 1;
    std::int32_t height = 1;
    bool secondPass = false;
    std::size_t simdTarget = 0;
    std::uint32_t seed = 1;
    ViewSettings view;
};

// A position on a slider of minimum..maximum, or any byte's value when the
// input asks for positions beyond the sliders.
std::int32_t Position(std::uint8_t byte, bool anyPosition, std::int32_t minimum, std::int32_t maximum) {
    if (anyPosition) return std::int32_t(std::int8_t(byte));
    return minimum + std::int32_t(byte) % (maximum - minimum + 1);
}

FuzzSettings ReadSettings(const std::uint8_t* p) {
    FuzzSettings f;
    f.width = (p[0] & 0x0F) + 1;
    f.height = (p[0] >> 4) + 1;
    const bool anyPosition = (p[1] & 8) != 0;
    f.view.interpolationEnabled = p[1] & 1;
    f.view.depthOfFieldEnabled = (p[1] >> 1) & 1;
    f.secondPass = (p[1] & 4) != 0;
    f.simdTarget = p[2];
    f.view.depthOfField = DepthOfFieldFromPosition(Position(p[3], anyPosition, 1, 10));
    f.view.focalDistance = FocalDistanceFromPosition(Position(p[4], anyPosition, 0, 10));
    f.view.translateX = TranslateFromPosition(Position(p[5], anyPosition, 0, 100));
    f.view.translateY = TranslateFromPosition(Position(p[6], anyPosition, 0, 100));
    f.seed = p[7];
    return f;
}

// Stops the run with a message; libFuzzer saves the input that got here.
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool ClaimsTooMuch(const std::uint8_t* file, std::size_t size) {
    if (size < kLightFieldHeaderSize) return false;
    unsigned char bytes[kLightFieldHeaderSize];
    std::memcpy(bytes, file, sizeof bytes);
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);
    return CheckLightFieldCounts(h) == LightFieldCountsCheck::Valid &&
           3 * std::int64_t(LightFieldSampleCount(h)) > kMaxClaimedSampleBytes;
}

// The loader's outcome against the file: which problem, and for a light
// field its header as written and its samples as the file's bytes, zeros
// where the file ends.
void CheckLoad(const std::uint8_t* file, std::size_t size, const CLightField* lf, const LightFieldLoadReport& report) {
    Require(!lf == (report.problem != LightFieldProblem::None && report.problem != LightFieldProblem::ShortSamples),
            "a light field exactly when the report names no problem that empties it");
    Require(report.problem == LightFieldProblem::None || !report.message.empty(), "a problem comes with a message");
    if (size < kLightFieldHeaderSize) {
        Require(report.problem == LightFieldProblem::ShortHeader, "a short file is a short header");
        return;
    }
    unsigned char bytes[kLightFieldHeaderSize];
    std::memcpy(bytes, file, sizeof bytes);
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);
    switch (CheckLightFieldCounts(h)) {
    case LightFieldCountsCheck::Negative:
        Require(report.problem == LightFieldProblem::NegativeCount, "negative counts are reported");
        return;
    case LightFieldCountsCheck::TooLarge:
        Require(report.problem == LightFieldProblem::TooLarge, "too large counts are reported");
        return;
    case LightFieldCountsCheck::Valid: break;
    }
    Require(lf->sCount == h.sCount && lf->tCount == h.tCount && lf->uCount == h.uCount && lf->vCount == h.vCount,
            "the counts as written");
    Require(SameBits(lf->refocusDivisor, h.refocusDivisor) && SameBits(lf->refocusNumerator, h.refocusNumerator) &&
                SameBits(lf->focusScale, h.focusScale) && SameBits(lf->apertureScale, h.apertureScale) &&
                SameBits(lf->sShiftDivisor, h.sShiftDivisor) && SameBits(lf->tShiftDivisor, h.tShiftDivisor),
            "the parameters as written, bit for bit");
    Require(lf->sampleCount == LightFieldSampleCount(h), "the sample count is the product of the counts");
    const std::size_t wanted = 3 * std::size_t(lf->sampleCount);
    const std::size_t given = std::min(wanted, size - kLightFieldHeaderSize);
    Require((report.problem == LightFieldProblem::ShortSamples) == (given < wanted), "a short file is reported");
    const auto* sampleBytes = reinterpret_cast<const std::uint8_t*>(lf->samples.get());
    Require(std::memcmp(sampleBytes, file + kLightFieldHeaderSize, given) == 0, "the samples are the file's bytes");
    static const std::uint8_t kZeros[4096] = {};
    for (std::size_t at = given; at < wanted; at += sizeof kZeros)
        Require(std::memcmp(sampleBytes + at, kZeros, std::min(sizeof kZeros, wanted - at)) == 0,
                "samples past the file's end are zero");
}

// Integer lookups on and just off the grid, and continuous lookups and rays
// at the edges, the centre and non-finite places.
void CheckLookups(const CLightField& lf) {
    const std::int32_t counts[4] = {lf.sCount, lf.tCount, lf.uCount, lf.vCount};
    for (int corner = 0; corner < 16; ++corner) {
        std::int32_t index[4];
        bool inside = true;
        for (int axis = 0; axis < 4; ++axis) {
            // Per axis: the lower edge or the upper one, shifted one off the grid or not.
            const bool upper = (corner >> axis) & 1;
            const bool off = ((corner + axis) % 3) == 0;
            index[axis] = upper ? counts[axis] - 1 + off : 0 - off;
            inside = inside && index[axis] >= 0 && index[axis] < counts[axis];
        }
        Rgb8 got{1, 2, 3};
        const bool hit = lf.GetSample(index[0], index[1], index[2], index[3], got);
        Require(hit == inside, "GetSample hits exactly the grid");
        if (!hit) continue;
        const std::size_t at =
            std::size_t(index[0]) +
            std::size_t(counts[0]) *
                (std::size_t(index[1]) +
                 std::size_t(counts[1]) * (std::size_t(index[2]) + std::size_t(counts[2]) * std::size_t(index[3])));
        Require(got == lf.samples[at], "GetSample reads the sample of its indices");
    }

    // The first and the last sample, by their normalised coordinates (t and v reversed).
    Rgb8 expected{}, got{};
    if (lf.GetSample(0, 0, 0, 0, expected))
        Require(lf.Interpolate(0.0f, 1.0f, 0.0f, 1.0f, 0, got) && got == expected, "the lower corner by coordinates");
    if (lf.GetSample(lf.sCount - 1, lf.tCount - 1, lf.uCount - 1, lf.vCount - 1, expected))
        Require(lf.Interpolate(1.0f, 0.0f, 1.0f, 0.0f, 0, got) && got == expected, "the upper corner by coordinates");

    const float places[] = {-1.0f, -0.0f, 0.5f, 0.999999f, 1.0f, 1e30f, __builtin_inff(), __builtin_nanf("")};
    for (float x : places)
        for (int interpolation : {0, 1}) {
            lf.Interpolate(x, 0.5f, 0.5f, x, interpolation, got);
            lf.Interpolate(0.5f, x, x, 0.5f, interpolation, got);
            for (float aperture : {1.0f, 0.0f})
                for (std::int32_t focus : {0, 10})
                    lf.TraceRay(x, 0.5f, x - 0.5f, 0.0f, aperture, FocalDistanceFromPosition(focus), interpolation, 1,
                                got);
        }
}

// What a renderer holds after its passes, and the aperture generator's next draw.
struct Outcome {
    std::vector<Rgb8> frame;
    std::vector<std::int32_t> sums;
    std::vector<std::int32_t> counts;
    int nextDraw = 0;
};

enum class PassKind { Reference, Fast };

Outcome Render(const CLightField& lf, const FuzzSettings& f, PassKind kind) {
    ApertureRandom::Seed(f.seed);
    ProgressiveRenderer renderer(f.width, f.height, 1);
    for (int pass = 0; pass < (f.secondPass ? 2 : 1); ++pass) {
        if (kind == PassKind::Fast)
            renderer.RenderPass(lf, f.view);
        else
            renderer.RenderReferencePass(lf, f.view);
    }
    const ProgressiveRenderer::Frame frame = renderer.GetFrame();
    Require(frame.pixels && frame.width == f.width && frame.height == f.height, "a frame of the view's size");
    const std::size_t n = std::size_t(f.width) * std::size_t(f.height);
    Outcome o;
    o.frame.assign(frame.pixels, frame.pixels + n);
    o.sums.assign(renderer.GetSums(), renderer.GetSums() + 3 * n);
    o.counts.assign(renderer.GetCounts(), renderer.GetCounts() + n);
    o.nextDraw = ApertureRandom::Next();
    return o;
}

// The fast pass, on the SIMD target the input picks, against the reference pass.
void CheckPasses(const CLightField& lf, const FuzzSettings& f) {
    const Outcome expected = Render(lf, f, PassKind::Reference);
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    hwy::SetSupportedTargetsForTest(targets[f.simdTarget % targets.size()]);
    const Outcome actual = Render(lf, f, PassKind::Fast);
    hwy::SetSupportedTargetsForTest(0);
    Require(actual.frame == expected.frame, "the fast pass's frame is the reference pass's");
    Require(actual.sums == expected.sums && actual.counts == expected.counts,
            "the fast pass's sums and counts are the reference pass's");
    Require(actual.nextDraw == expected.nextDraw, "both passes draw the same aperture points");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kSettingsSize) return -1;
    const FuzzSettings settings = ReadSettings(data);
    const std::uint8_t* file = data + kSettingsSize;
    const std::size_t fileSize = size - kSettingsSize;
    if (ClaimsTooMuch(file, fileSize)) return -1;
    ApertureRandom::Seed(settings.seed);

    // A read-only stream over the input's bytes: nothing is written through it.
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(file), fileSize, "rb");
    Require(stream != nullptr, "a stream over the input");
    LightFieldLoadReport report;
    const std::unique_ptr<CLightField> lf = TryReadLightField(stream, "input.lf", report);
    std::fclose(stream);
    CheckLoad(file, fileSize, lf.get(), report);

    // The viewer shows an empty light field when the file gives none.
    const CLightField empty{std::string()};
    const CLightField& shown = lf ? *lf : empty;
    CheckLookups(shown);
    CheckPasses(shown, settings);
    return 0;
}
