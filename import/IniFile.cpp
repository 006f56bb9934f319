#include "import/IniFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

bool ReadIniFile(const std::string& path, IniValues& values, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return ReadIni(in, path, values, error);
}

bool ReadIni(std::istream& in, const std::string& path, IniValues& values, std::string& error) {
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
        values[section][Trimmed(text.substr(0, equals))] = Trimmed(text.substr(equals + 1));
    }
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
