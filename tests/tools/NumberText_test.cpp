/*
 * Checks that ReadNumberPrefix and ReadNumber, for both double and float, read each text of kTexts
 * as strtod and strtof do in the "C" locale, even while the process runs under a German or French
 * locale. It also checks that FloatText and DoubleText print as printf does in "C". Each test
 * takes its expected results with the locale set to "C", then switches locales and compares, and
 * sets "C" back at the end.
 */
#include "lightfield/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Texts over the syntax that strtod reads in the "C" locale: its white
// space, signs, hexadecimal, infinities, NaNs, both ends of the range and
// texts that stop part way.
const char* const kTexts[] = {
    "0",
    "90.0",
    "-2.5",
    "+1.25",
    " \t\n\v\f\r7",
    "1.",
    ".5",
    "-.5e1",
    "1e3",
    "1E-3",
    "1e",
    "1e+",
    "1e-x",
    "12abc",
    "3,5",
    "90.0 ",
    "-0",
    "+-1",
    "-+1",
    "--1",
    "++1",
    "+",
    "-",
    "",
    " ",
    ".",
    "e5",
    "0x10",
    "0X1.8p1",
    "-0x.8",
    "0x",
    "0xg",
    "0x.",
    "0x-1",
    "0x1p",
    "0x1p-1074",
    "0x1p-1080",
    "0x1p1024",
    "inf",
    "-INF",
    "infinity",
    "+Infinity",
    "infinit",
    "nan",
    "-NaN",
    "nan(123)",
    "nan(",
    "1e308",
    "-1e308",
    "1e309",
    "-1e309",
    "1e-320",
    "1e-400",
    "-1e-400",
    "1e99999999",
    "1e-99999999",
    "3.4028235e38",
    "3.4028236e38",
    "1e39",
    "1e-45",
    "1e-46",
    "1e-50",
    "0.000000000000000000000000000000000000000000001e-300",
    "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
};

// What strtod and strtof made of one text: the value, the count of characters read, and the
// meaning Meaning gives them.
struct CReading {
    double value;
    float floatValue;
    std::size_t used;
    std::size_t floatUsed;
    NumberRead read;
    NumberRead floatRead;
};

// What strtod's result means here: too large or rounded to zero is out of
// range; a subnormal, for which strtod also says ERANGE, is a number.
template <typename T>
NumberRead Meaning(T value, int error, std::size_t used) {
    // When no characters were read there is no number, whatever errno says.
    if (used == 0) return NumberRead::NotANumber;
    // For example, "1e309" gives infinity with ERANGE and "1e-400" gives 0 with ERANGE, so both
    // are OutOfRange; "1e-320" gives a nonzero subnormal and stays Ok.
    if (error == ERANGE && (std::isinf(value) || value == 0)) return NumberRead::OutOfRange;
    return NumberRead::Ok;
}

CReading ReadWithStrtod(const char* text) {
    CReading r{};
    char* end = nullptr;
    // errno is cleared before each call because strtod and strtof set it only on a range error, so
    // a stale ERANGE would otherwise carry over to the next reading.
    errno = 0;
    r.value = std::strtod(text, &end);
    r.used = std::size_t(end - text);
    r.read = Meaning(r.value, errno, r.used);
    errno = 0;
    r.floatValue = std::strtof(text, &end);
    r.floatUsed = std::size_t(end - text);
    r.floatRead = Meaning(r.floatValue, errno, r.floatUsed);
    return r;
}

template <typename T>
bool SameNumber(T a, T b) {
    // Two NaNs match when their signs agree. Other values must be equal and have the same sign, so
    // 0 and -0, which compare equal, count as different here.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

const char* Name(NumberRead read) {
    return read == NumberRead::Ok ? "Ok" : read == NumberRead::OutOfRange ? "OutOfRange" : "NotANumber";
}

// Reads every text and compares it with what strtod read in the "C" locale.
void ExpectReadsAsStrtodInTheCLocale(const char* locale) {
    std::vector<CReading> expected;
    // The expected readings are taken under "C" before the locale under test is set, so they
    // cannot depend on it.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (const char* text : kTexts) expected.push_back(ReadWithStrtod(text));
    if (std::setlocale(LC_ALL, locale) == nullptr) GTEST_SKIP() << "no locale " << locale;

    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const char* text = kTexts[i];
        const CReading& c = expected[i];
        // The sentinels -7 and 99 show whether ReadNumberPrefix wrote its outputs: used must
        // become 0 on NotANumber, and the value is checked only when a number was read.
        double value = -7.0;
        std::size_t used = 99;
        const NumberRead read = ReadNumberPrefix(text, value, used);
        EXPECT_EQ(Name(read), Name(c.read)) << locale << " '" << text << "'";
        EXPECT_EQ(used, c.read == NumberRead::NotANumber ? 0 : c.used) << locale << " '" << text << "'";
        if (c.read != NumberRead::NotANumber) {
            EXPECT_TRUE(SameNumber(value, c.value))
                << locale << " '" << text << "' -> " << value << ", strtod " << c.value;
        }

        float floatValue = -7.0f;
        // used still holds the double read's count, so the float read must set it again to pass.
        const NumberRead floatRead = ReadNumberPrefix(text, floatValue, used);
        EXPECT_EQ(Name(floatRead), Name(c.floatRead)) << locale << " float '" << text << "'";
        EXPECT_EQ(used, c.floatRead == NumberRead::NotANumber ? 0 : c.floatUsed) << locale << " float '" << text << "'";
        if (c.floatRead != NumberRead::NotANumber) {
            EXPECT_TRUE(SameNumber(floatValue, c.floatValue))
                << locale << " float '" << text << "' -> " << floatValue << ", strtof " << c.floatValue;
        }

        // The whole text or nothing.
        const bool whole = c.read != NumberRead::NotANumber && c.used == std::strlen(text);
        // ReadNumber must accept a text only when strtod reads all of it, e.g. "90.0" but not
        // "90.0 " or "12abc".
        EXPECT_EQ(ReadNumber(text, value) != NumberRead::NotANumber, whole) << locale << " whole '" << text << "'";
    }
    std::setlocale(LC_ALL, "C");
}

TEST(NumberText, ReadsAsStrtodInTheCLocale) { ExpectReadsAsStrtodInTheCLocale("C"); }
TEST(NumberText, ReadsTheSameUnderAGermanLocale) { ExpectReadsAsStrtodInTheCLocale("de_DE.UTF-8"); }
TEST(NumberText, ReadsTheSameUnderAFrenchLocale) { ExpectReadsAsStrtodInTheCLocale("fr_FR.UTF-8"); }

TEST(NumberText, WritesFloatsAsPrintfDoesInTheCLocaleAndReadsThemBack) {
    const float floats[] = {0.0f,          -0.0f,           1.0f,     0.5f,      -0.1f, 1e-5f,     123456789.0f,
                            3.4028235e38f, 1.17549435e-38f, 1.4e-45f, -2.5e-40f, 8.93f, -15.9375f, 1e20f};
    std::vector<std::string> printed;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (float f : floats) {
        char text[64];
        // %.9g gives nine significant digits, enough for any float to read back to itself, which
        // the loop below checks.
        std::snprintf(text, sizeof text, "%.9g", double(f));
        printed.push_back(text);
    }
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        // A locale the system lacks is skipped without failing.
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            const std::string text = FloatText(floats[i]);
            EXPECT_EQ(text, printed[i]) << locale;
            float back = 0.0f;
            EXPECT_EQ(ReadNumber(text, back), NumberRead::Ok) << locale << " " << text;
            EXPECT_TRUE(SameNumber(back, floats[i])) << locale << " " << text << " -> " << back;
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST(NumberText, WritesDoublesForMessagesAsPercentGInTheCLocale) {
    const double doubles[] = {0.0, 1.0 / 3.0, -1e308, 1e-300, 16.5, 1234567.0, -0.25};
    std::vector<std::string> printed;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (double d : doubles) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", d);
        printed.push_back(text);
    }
    // Without the German locale the test is skipped; the expected texts were already made under
    // "C", which stays set.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
    for (std::size_t i = 0; i < std::size(doubles); ++i) EXPECT_EQ(DoubleText(doubles[i]), printed[i]);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
