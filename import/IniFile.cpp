/*
 * Reads an INI text from a file or stream into IniValues, grouped by section. ReadIniFile opens
 * the file and hands the stream to ReadIni. ReadIni first reads the whole stream under
 * kMaxIniFileBytes with ReadLimited, then ParseIni goes through it line by line. A failed
 * allocation in either step is caught, and the values are emptied.
 */
#include "import/IniFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace {

std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    // The end comes from find_last_not_of; for example " ab " gives first 1 and last 2, so the
    // substring has length 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Reads all of in into text, refusing more than kMaxIniFileBytes: the reading
// stops there, so a huge file costs no more memory than the limit.
bool ReadLimited(std::istream& in, const std::string& path, std::string& text, std::string& error) {
    char chunk[16384];
    // The last short chunk fails read but still has a nonzero gcount, so it is appended; the loop
    // ends when gcount is 0.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        // Checked before appending, so text never grows past the limit; a file of exactly
        // kMaxIniFileBytes is accepted.
        if (text.size() + std::size_t(in.gcount()) > kMaxIniFileBytes) {
            error = path + " is larger than a parameter file can be (at most " + std::to_string(kMaxIniFileBytes) +
                    " bytes)";
            return false;
        }
        text.append(chunk, std::size_t(in.gcount()));
    }
    // Only bad() means a read error, since reaching the end sets eof and fail too.
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ParseIni(const std::string& whole, const std::string& path, IniValues& values, std::string& error) {
    std::istringstream in(whole);
    std::string section;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = Trimmed(text.substr(1, text.size() - 2));
            continue;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos || Trimmed(text.substr(0, equals)).empty()) {
            error = path + ":" + std::to_string(number) + ": not a section, a key = value line or a comment";
            return false;
        }
        // A repeated key in the same section keeps its last value, and an empty value is allowed.
        values[section][Trimmed(text.substr(0, equals))] = Trimmed(text.substr(equals + 1));
    }
    return true;
}

}  // namespace

bool ReadIniFile(const std::string& path, IniValues& values, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return ReadIni(in, path, values, error);
}

bool ReadIni(std::istream& in, const std::string& path, IniValues& values, std::string& error) {
    // The text and its keys take memory in proportion to the file.
    try {
        std::string text;
        return ReadLimited(in, path, text, error) && ParseIni(text, path, values, error);
    } catch (const std::bad_alloc&) {
        // Cleared so the caller is left with no partly filled values.
        values.clear();
        error = "not enough memory to read " + path;
        return false;
    }
}
