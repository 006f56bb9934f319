/*
 * IniOfSize builds an INI text of an exact byte count: one key, padded with comment lines. The
 * test reads it through ReadIni at sizes below, at and above kMaxIniFileBytes. Texts within the
 * limit must yield the key's value, and larger ones must fail with an error that names the path
 * given.
 */
#include "import/IniFile.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A text of exactly bytes bytes: one key, then comment lines.
std::string IniOfSize(std::size_t bytes) {
    std::string text = "[meta]\ndisp_min = -0.5\n";
    while (text.size() < bytes) text += std::string(std::min<std::size_t>(bytes - text.size(), 80) - 1, '#') + "\n";
    return text;
}

TEST(IniFile, ReadsUpToItsSizeLimitAndRefusesMore) {
    const struct {
        std::size_t bytes;
        bool read;
    } cases[] = {{100, true}, {kMaxIniFileBytes, true}, {kMaxIniFileBytes + 1, false}, {4 * kMaxIniFileBytes, false}};
    for (const auto& c : cases) {
        const std::string text = IniOfSize(c.bytes);
        // Guards the helper: asked for fewer than 23 bytes, it returns more than asked.
        ASSERT_EQ(text.size(), c.bytes);
        std::istringstream in(text);
        IniValues values;
        std::string error;
        EXPECT_EQ(ReadIni(in, "dir/parameters.cfg", values, error), c.read) << c.bytes << " bytes: " << error;
        if (c.read) {
            EXPECT_EQ(values["meta"]["disp_min"], "-0.5") << c.bytes;
        } else {
            EXPECT_NE(error.find("dir/parameters.cfg is larger than"), std::string::npos) << error;
        }
    }
}

}  // namespace
