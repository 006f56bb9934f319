// Fuzzes what mirelo-pack reads as text: parameters.cfg, the file names of
// a folder of views, mirelo-pack.json and the command line.
//
// An input is text in parts, each begun by a line that names it:
//   == parameters.cfg       an INI file, planned as a benchmark folder's
//   == names                a folder's file names, one a line
//   == mirelo-pack.json     the pack settings
//   == header floats        24 bytes: six floats, written as settings and read back
//   == arguments            the command line, one argument a line
// A part not given is empty; text before the first part is ignored.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PackArguments.h"
#include "ToolArguments.h"
#include "import/FolderLayouts.h"
#include "import/ImageDecoding.h"
#include "import/IniFile.h"
#include "import/NaturalOrder.h"
#include "import/PackSettingsFile.h"

namespace {

const char kFolder[] = "views";

// Stops the run with a message; libFuzzer saves the input that got here.
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

struct Parts {
    std::string parameters, names, settings, floats, arguments;
};

Parts SplitParts(const std::string& text) {
    Parts parts;
    std::string* current = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::string* named = line == "== parameters.cfg"     ? &parts.parameters
                             : line == "== names"            ? &parts.names
                             : line == "== mirelo-pack.json" ? &parts.settings
                             : line == "== header floats"    ? &parts.floats
                             : line == "== arguments"        ? &parts.arguments
                                                             : nullptr;
        if (named)
            current = named;
        else if (current)
            *current += line + "\n";
    }
    return parts;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names a folder could list: none empty, "." or "..", none with '/' or
// NUL or longer than NAME_MAX, none twice.
std::vector<std::string> FolderNames(const std::string& text) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& name : Lines(text)) {
        if (name.empty() || name == "." || name == ".." || name.size() > 255) continue;
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) continue;
        if (seen.insert(name).second) names.push_back(name);
    }
    return names;
}

bool Trimmed(const std::string& text) {
    const std::string space = " \t\r\n";
    return text.empty() ||
           (space.find(text.front()) == std::string::npos && space.find(text.back()) == std::string::npos);
}

// A plan's files are names of the folder, each once, one per camera.
void CheckPlanFiles(const ViewPlan& plan, const std::vector<std::string>& names) {
    Require(plan.columns >= 1 && plan.rows >= 1, "a plan has cameras");
    Require(plan.files.size() == std::size_t(plan.columns) * std::size_t(plan.rows), "one file per camera");
    Require(plan.views.size() == plan.files.size(), "one view per camera");
    const std::set<std::string> listed(names.begin(), names.end());
    std::set<std::string> used;
    for (const std::string& file : plan.files) {
        const std::string prefix = std::string(kFolder) + "/";
        Require(file.compare(0, prefix.size(), prefix) == 0, "files are in the folder");
        Require(listed.count(file.substr(prefix.size())) == 1, "files are names the folder lists");
        Require(used.insert(file).second, "no file is used twice");
    }
    for (const ViewSource& view : plan.views)
        Require(view.file >= 0 && std::size_t(view.file) < plan.files.size(), "views point at files of the plan");
}

void FuzzParameters(const std::string& text, const std::vector<std::string>& names) {
    IniValues values;
    std::string error;
    std::istringstream in(text);
    if (!ReadIni(in, "parameters.cfg", values, error)) {
        Require(!error.empty(), "a refused INI file says why");
        return;
    }
    for (const auto& [section, keys] : values) {
        Require(Trimmed(section), "sections are trimmed");
        for (const auto& [key, value] : keys) Require(!key.empty() && Trimmed(key) && Trimmed(value), "keys trimmed");
    }
    ViewPlan plan;
    if (!PlanBenchmarkViews(kFolder, names, values, plan, error)) {
        Require(!error.empty(), "a refused benchmark folder says why");
        return;
    }
    CheckPlanFiles(plan, names);
    Require(plan.disparity && plan.disparity->farthest <= plan.disparity->nearest, "a disparity range in order");
}

void FuzzCameraArray(const std::vector<std::string>& names) {
    ViewPlan plan;
    std::string error;
    const bool looksLike = LooksLikeCameraArrayFolder(names);
    if (!PlanCameraArrayFolder(kFolder, names, plan, error)) {
        Require(!error.empty(), "a refused camera-array folder says why");
        return;
    }
    Require(looksLike, "a planned camera-array folder looks like one");
    CheckPlanFiles(plan, names);
}

// Natural order is a total order: the sorted images of a grid folder are in
// it pairwise, and equal names only compare equal.
void FuzzGrid(const std::vector<std::string>& names, std::int32_t columns, std::int32_t rows) {
    std::vector<std::string> images;
    for (const std::string& name : names)
        if (HasImageExtension(name)) images.push_back(name);
    if (columns == 0) {
        columns = std::int32_t(std::max<std::size_t>(images.size(), 1));
        rows = 1;
    }
    ViewPlan plan;
    std::string error;
    if (!PlanGridFolder(kFolder, names, columns, rows, false, plan, error)) {
        Require(!error.empty(), "a refused grid folder says why");
        return;
    }
    CheckPlanFiles(plan, names);
    // Every pair of the first names, to keep a run of many names quick.
    const std::size_t checked = std::min<std::size_t>(plan.files.size(), 64);
    for (std::size_t i = 0; i < checked; ++i) {
        Require(!NaturalLess(plan.files[i], plan.files[i]), "no name comes before itself");
        for (std::size_t j = i + 1; j < checked; ++j)
            Require(NaturalLess(plan.files[i], plan.files[j]) && !NaturalLess(plan.files[j], plan.files[i]),
                    "the sorted names are in natural order pairwise");
    }
}

void FuzzSettings(const std::string& text) {
    std::array<float, 6> floats{};
    std::string error;
    if (!ParsePackSettings(text, "mirelo-pack.json", floats, error)) {
        Require(!error.empty(), "refused settings say why");
        return;
    }
    for (float f : floats) Require(std::isfinite(f), "settings read are finite");
    std::array<float, 6> again{};
    Require(ParsePackSettings(PackSettingsText(floats), "again", again, error), "settings written read back");
    Require(std::memcmp(again.data(), floats.data(), sizeof floats) == 0, "settings read back bit for bit");
}

// Any six finite floats of a light field's header survive unpacking's
// settings file and packing's reading of it.
void FuzzHeaderFloats(const std::string& bytes) {
    if (bytes.size() < 6 * sizeof(float)) return;
    std::array<float, 6> floats{};
    std::memcpy(floats.data(), bytes.data(), sizeof floats);
    for (float f : floats)
        if (!std::isfinite(f)) return;
    std::array<float, 6> read{};
    std::string error;
    Require(ParsePackSettings(PackSettingsText(floats), "header", read, error), "finite header floats read back");
    Require(std::memcmp(read.data(), floats.data(), sizeof floats) == 0, "header floats read back bit for bit");
}

// Each argument through the value parsers on their own, with the ranges
// mirelo-pack uses, then the whole command line. Returns the --grid given, if any.
Dimensions FuzzArguments(const std::vector<std::string>& arguments) {
    for (const std::string& text : arguments) {
        try {
            const std::int64_t value = ParseInteger("--n", text, 2, 64);
            Require(value >= 2 && value <= 64, "an integer in its range");
            Require(ParseInteger("--n", std::to_string(value), 2, 64) == value, "an integer reads back");
        } catch (const UsageError& e) {
            Require(std::strlen(e.what()) > 0, "a refused integer says why");
        }
        try {
            const Dimensions d = ParseDimensions("--size", text, 2, 16384);
            Require(d.width >= 2 && d.width <= 16384 && d.height >= 2 && d.height <= 16384, "dimensions in range");
        } catch (const UsageError& e) {
            Require(std::strlen(e.what()) > 0, "refused dimensions say why");
        }
        try {
            const NumberRange r = ParseNumberRange("--disparity", text);
            Require(std::isfinite(r.min) && std::isfinite(r.max) && r.min <= r.max, "a finite range in order");
        } catch (const UsageError& e) {
            Require(std::strlen(e.what()) > 0, "a refused range says why");
        }
        try {
            const Rectangle r = ParseRectangle("--crop", text);
            Require(r.x >= 0 && r.y >= 0 && r.width >= 1 && r.height >= 1 && r.x <= (1 << 20) && r.y <= (1 << 20) &&
                        r.width <= (1 << 20) && r.height <= (1 << 20),
                    "a rectangle in range");
        } catch (const UsageError& e) {
            Require(std::strlen(e.what()) > 0, "a refused rectangle says why");
        }
        if (const auto layout = LayoutOfName(text)) Require(LayoutName(*layout) == text, "a layout by its own name");
    }

    std::vector<std::string> strings = arguments;
    strings.insert(strings.begin(), "mirelo-pack");
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    try {
        const PackOptions o = ParsePackOptions(int(strings.size()), argv.data());
        const ImportOptions& i = o.import;
        if (!o.help && !o.version)
            Require(!o.output.empty() && (o.input.empty() != o.unpack.empty()), "an input and an output");
        Require(
            (i.columns == 0 && i.rows == 0) || (i.columns >= 1 && i.columns <= 4096 && i.rows >= 1 && i.rows <= 4096),
            "a grid in range");
        Require(i.lensletPitch == 0 || (i.lensletPitch >= 2 && i.lensletPitch <= 64), "a lenslet pitch in range");
        Require(i.width == 0 || (i.width >= 2 && i.height >= 2), "a size in range");
        Require(!i.disparity || i.disparity->farthest <= i.disparity->nearest, "a disparity range in order");
        return Dimensions{i.columns, i.rows};
    } catch (const UsageError& e) {
        Require(std::strlen(e.what()) > 0, "a refused command line says why");
    }
    return Dimensions{0, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Parts parts = SplitParts(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> names = FolderNames(parts.names);
    FuzzParameters(parts.parameters, names);
    FuzzCameraArray(names);
    FuzzSettings(parts.settings);
    FuzzHeaderFloats(parts.floats);
    const Dimensions grid = FuzzArguments(Lines(parts.arguments));
    FuzzGrid(names, grid.width, grid.height);
    return 0;
}
