/*
 * Writes six floats as a small JSON object under fixed key names, and reads them back. The reader
 * does not parse JSON as a whole: it finds each quoted key, requires a colon after it, and reads
 * the number that follows, so key order and extra keys do not matter.
 */
#include "import/PackSettingsFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lightfield/NumberText.h"

namespace {

// The index into this list is the index into the float array, both when writing and when reading.
const char* const kNames[6] = {"refocusDivisor", "refocusNumerator", "focusScale",
                               "apertureScale",  "sShiftDivisor",    "tShiftDivisor"};

}  // namespace

std::string PackSettingsText(const std::array<float, 6>& floats) {
    // Nine significant digits read back as the same float.
    std::string text = "{\n";
    for (int i = 0; i < 6; ++i) {
        // Every entry but the sixth ends with a comma.
        text += std::string("  \"") + kNames[i] + "\": " + FloatText(floats[std::size_t(i)]) + (i < 5 ? ",\n" : "\n");
    }
    return text + "}\n";
}

bool WritePackSettings(const std::string& path, const std::array<float, 6>& floats, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fputs(PackSettingsText(floats).c_str(), file);
    // The stream's error flag covers a failed fputs; fclose can still fail when it flushes, so
    // both are checked.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadPackSettings(const std::string& path, std::array<float, 6>& floats, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParsePackSettings(text.str(), path, floats, error);
}

bool ParsePackSettings(const std::string& json, const std::string& path, std::array<float, 6>& floats,
                       std::string& error) {
    for (int i = 0; i < 6; ++i) {
        const std::string key = std::string("\"") + kNames[i] + "\"";
        // Takes the key's first occurrence anywhere in the text, even inside another value. Only
        // blanks may stand between the key and its colon.
        const std::size_t at = json.find(key);
        const std::size_t colon = at == std::string::npos ? at : json.find_first_not_of(" \t\r\n", at + key.size());
        if (colon == std::string::npos || json[colon] != ':') {
            error = path + ": no number for \"" + kNames[i] + "\"";
            return false;
        }
        // A number too small for a normal float reads as the nearest one
        // (subnormal or zero), which is no error: a header float
        // written as a subnormal must read back. Too large reads as infinity.
        float value = 0.0f;
        std::size_t used = 0;
        // Whatever follows the number is not checked, and used goes unread.
        const NumberRead read = ReadNumberPrefix(std::string_view(json).substr(colon + 1), value, used);
        // NaN and infinities are refused, including a value too large that reads as infinity.
        if (read == NumberRead::NotANumber || !std::isfinite(value)) {
            error = path + ": \"" + kNames[i] + "\" is not a finite number";
            return false;
        }
        floats[std::size_t(i)] = value;
    }
    return true;
}
