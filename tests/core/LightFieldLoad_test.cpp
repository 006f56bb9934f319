#include <gtest/gtest.h>

#include "TestLightFields.h"
#include "lightfield/LightField.h"

namespace {

void ExpectEmpty(const CLightField& lf, const std::string& what)
{
    EXPECT_EQ(lf.sCount, 0) << what;
    EXPECT_EQ(lf.tCount, 0) << what;
    EXPECT_EQ(lf.uCount, 0) << what;
    EXPECT_EQ(lf.vCount, 0) << what;
    EXPECT_EQ(lf.refocusDivisor, 0.0f) << what;
    EXPECT_EQ(lf.refocusNumerator, 0.0f) << what;
    EXPECT_EQ(lf.focusScale, 0.0f) << what;
    EXPECT_EQ(lf.apertureScale, 0.0f) << what;
    EXPECT_EQ(lf.sShiftDivisor, 0.0f) << what;
    EXPECT_EQ(lf.tShiftDivisor, 0.0f) << what;
    EXPECT_EQ(lf.sampleCount, 0) << what;
    EXPECT_EQ(lf.samples, nullptr) << what;
    Rgb8 out{1, 2, 3};
    EXPECT_FALSE(lf.GetSample(0, 0, 0, 0, out)) << what;
}

std::vector<unsigned char> HeaderBytes(const LightFieldHeader& h)
{
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(h, bytes);
    return std::vector<unsigned char>(bytes, bytes + kLightFieldHeaderSize);
}

Rgb8 Distinct(int s, int t, int u, int v)
{
    return Rgb8{static_cast<std::uint8_t>(s + 10 * t), static_cast<std::uint8_t>(u + 10 * v), 7};
}

} // namespace

TEST(LightFieldLoad, UnreadableFilesGiveAnEmptyLightField)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;  // nothing is written when null
        bool write;
    };
    LightFieldHeader negative = CountsHeader(2, 2, 2, 2);
    negative.tCount = -2;
    LightFieldHeader twoNegatives = CountsHeader(2, 2, 2, 2);
    twoNegatives.sCount = -2;
    twoNegatives.uCount = -2;
    const std::vector<unsigned char> full = LightFieldBytes(CountsHeader(2, 2, 2, 2), Distinct);

    const Case cases[] = {
        {"missing file", {}, false},
        {"empty file", {}, true},
        {"39-byte file", std::vector<unsigned char>(full.begin(), full.begin() + 39), true},
        {"a negative count", HeaderBytes(negative), true},
        {"two negative counts with a positive product", HeaderBytes(twoNegatives), true},
        {"3 x sampleCount above the int32 range", HeaderBytes(CountsHeader(1024, 1024, 32, 32)), true},
        {"product above the int32 range", HeaderBytes(CountsHeader(65536, 65536, 1, 1)), true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("case.lf");
        std::remove(path.c_str());
        if (c.write)
            WriteFile(path, c.bytes);
        ExpectEmpty(CLightField(path), c.what);
    }
    ExpectEmpty(CLightField(""), "empty path");
    ExpectEmpty(CLightField(dir.File("")), "a directory");
}

TEST(LightFieldLoad, ReadsHeaderAndSamplesInFileOrder)
{
    TempDir dir;
    LightFieldHeader h = CountsHeader(4, 3, 2, 2);
    h.refocusDivisor = 1.5f;
    h.refocusNumerator = -2.25f;
    h.focusScale = 3.0f;
    h.apertureScale = 0.125f;
    h.sShiftDivisor = 10.0f;
    h.tShiftDivisor = -0.5f;
    std::vector<unsigned char> bytes = LightFieldBytes(h, Distinct);
    ASSERT_EQ(bytes.size(), 184u);
    // The sample (s 1, t 2, u 1, v 0) has index 21 and starts at offset 103.
    bytes[103] = 201;
    bytes[104] = 202;
    bytes[105] = 203;
    WriteFile(dir.File("a.lf"), bytes);

    const CLightField lf(dir.File("a.lf"));
    EXPECT_EQ(lf.sCount, 4);
    EXPECT_EQ(lf.tCount, 3);
    EXPECT_EQ(lf.uCount, 2);
    EXPECT_EQ(lf.vCount, 2);
    EXPECT_EQ(lf.refocusDivisor, 1.5f);
    EXPECT_EQ(lf.refocusNumerator, -2.25f);
    EXPECT_EQ(lf.focusScale, 3.0f);
    EXPECT_EQ(lf.apertureScale, 0.125f);
    EXPECT_EQ(lf.sShiftDivisor, 10.0f);
    EXPECT_EQ(lf.tShiftDivisor, -0.5f);
    EXPECT_EQ(lf.sampleCount, 48);

    Rgb8 out{};
    ASSERT_TRUE(lf.GetSample(1, 2, 1, 0, out));
    EXPECT_EQ(out, (Rgb8{201, 202, 203}));
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 2; ++u)
            for (int t = 0; t < 3; ++t)
                for (int s = 0; s < 4; ++s) {
                    if (s == 1 && t == 2 && u == 1 && v == 0)
                        continue;
                    ASSERT_TRUE(lf.GetSample(s, t, u, v, out));
                    EXPECT_EQ(out, Distinct(s, t, u, v)) << s << "," << t << "," << u << "," << v;
                }
}

TEST(LightFieldLoad, SmallestAndZeroCountFiles)
{
    TempDir dir;
    WriteFile(dir.File("one.lf"), LightFieldBytes(CountsHeader(1, 1, 1, 1), [](int, int, int, int) {
                  return Rgb8{9, 8, 7};
              }));
    const CLightField one(dir.File("one.lf"));
    EXPECT_EQ(one.sampleCount, 1);
    Rgb8 out{};
    ASSERT_TRUE(one.GetSample(0, 0, 0, 0, out));
    EXPECT_EQ(out, (Rgb8{9, 8, 7}));

    WriteFile(dir.File("zero.lf"), HeaderBytes(CountsHeader(5, 0, 3, 3)));
    const CLightField zero(dir.File("zero.lf"));
    EXPECT_EQ(zero.sCount, 5);
    EXPECT_EQ(zero.tCount, 0);
    EXPECT_EQ(zero.sampleCount, 0);
    EXPECT_FALSE(zero.GetSample(0, 0, 0, 0, out));
}

TEST(LightFieldLoad, ExtraBytesAreIgnoredAndMissingSamplesAreBlack)
{
    TempDir dir;
    std::vector<unsigned char> bytes = LightFieldBytes(CountsHeader(3, 2, 2, 1), Distinct);
    std::vector<unsigned char> longer = bytes;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    WriteFile(dir.File("long.lf"), longer);
    const CLightField lf(dir.File("long.lf"));
    EXPECT_EQ(lf.sampleCount, 12);
    Rgb8 out{};
    ASSERT_TRUE(lf.GetSample(2, 1, 1, 0, out));
    EXPECT_EQ(out, Distinct(2, 1, 1, 0));

    // Cut inside the fifth sample: four whole samples and two bytes remain.
    bytes.resize(40 + 3 * 4 + 2);
    WriteFile(dir.File("short.lf"), bytes);
    const CLightField cut(dir.File("short.lf"));
    EXPECT_EQ(cut.sCount, 3);
    EXPECT_EQ(cut.sampleCount, 12);
    for (int index = 0; index < 12; ++index) {
        const int s = index % 3, t = (index / 3) % 2, u = index / 6;
        ASSERT_TRUE(cut.GetSample(s, t, u, 0, out));
        Rgb8 expected = index < 4 ? Distinct(s, t, u, 0) : Rgb8{0, 0, 0};
        if (index == 4)
            expected = Rgb8{Distinct(s, t, u, 0).r, Distinct(s, t, u, 0).g, 0};
        EXPECT_EQ(out, expected) << "sample " << index;
    }
}

TEST(LightFieldLoad, HeaderIsLittleEndianOnAnyHost)
{
    const unsigned char bytes[kLightFieldHeaderSize] = {
        0x04, 0x03, 0x02, 0x01,  // sCount 0x01020304
        0xFF, 0xFF, 0xFF, 0xFF,  // tCount -1
        0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x00, 0x80, 0x3F,  // refocusDivisor 1.0
        0x00, 0x00, 0x00, 0xC0,  // refocusNumerator -2.0
    };
    const LightFieldHeader h = DecodeLightFieldHeader(bytes);
    EXPECT_EQ(h.sCount, 0x01020304);
    EXPECT_EQ(h.tCount, -1);
    EXPECT_EQ(h.refocusDivisor, 1.0f);
    EXPECT_EQ(h.refocusNumerator, -2.0f);

    unsigned char again[kLightFieldHeaderSize];
    EncodeLightFieldHeader(h, again);
    EXPECT_EQ(std::vector<unsigned char>(again, again + 40), std::vector<unsigned char>(bytes, bytes + 40));
}
