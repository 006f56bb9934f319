/*
 * Turns a folder of input_CamNNN.png views with a parameters.cfg into a ViewPlan.
 * LooksLikeBenchmarkFolder only checks that both kinds of name are present. PlanBenchmarkFolder
 * reads the parameters and has PlanBenchmarkViews size the grid from num_cams_x and num_cams_y and
 * place each view by its number. The disparity range is then taken from gt_disp_lowres.pfm when
 * that file yields one, and otherwise from disp_min and disp_max. Each settings file read is added
 * to plan.settingsFiles.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <regex>
#include <system_error>

#include "import/FolderLayouts.h"

#include "import/GroundTruthRange.h"
#include "import/IniFile.h"
#include "import/PfmFile.h"
#include "lightfield/NumberText.h"

namespace {

const std::regex& BenchmarkName() {
    // Case is ignored, so Input_cam001.PNG matches. The digits, of any length, are captured for
    // ViewIndex.
    static const std::regex name(R"(input_Cam(\d+)\.png)", std::regex::icase);
    return name;
}

// These names are compared exactly, unlike the view names.
constexpr char kParameters[] = "parameters.cfg";
constexpr char kGroundTruth[] = "gt_disp_lowres.pfm";

// A key of the parameters that must be there and be a number.
bool Number(const IniValues& values, const std::string& path, const char* section, const char* key, double& out,
            std::string& error) {
    const auto s = values.find(section);
    // When the section is missing, k is a default iterator, and the test below never compares it
    // because s is checked first.
    const auto k = s == values.end() ? std::map<std::string, std::string>::const_iterator() : s->second.find(key);
    if (s == values.end() || k == s->second.end()) {
        error = path + ": no " + key + " in [" + section + "]";
        return false;
    }
    // Text that reads as a number but is infinite or NaN is refused as well.
    if (ReadNumber(k->second, out) != NumberRead::Ok || !std::isfinite(out)) {
        error = path + ": " + key + " in [" + section + "] is not a number: '" + k->second + "'";
        return false;
    }
    return true;
}

bool Count(const IniValues& values, const std::string& path, const char* key, std::int32_t& out, std::string& error) {
    double value = 0.0;
    if (!Number(values, path, "extrinsics", key, value, error)) return false;
    // A fraction such as 9.5 fails the floor test, while 9.0 becomes 9.
    if (value < 1.0 || value > 4096.0 || value != std::floor(value)) {
        error = path + ": " + key + " in [extrinsics] must be a whole number from 1 to 4096, not " + DoubleText(value);
        return false;
    }
    out = std::int32_t(value);
    return true;
}

// The view number of a name's digits; past the largest number, the largest,
// which is beyond any grid.
std::uint64_t ViewIndex(const std::string& digits) {
    std::uint64_t index = 0;
    // from_chars fails on a run too long for 64 bits. The largest value then lands at or beyond
    // count, which is at most 4096 x 4096, and is reported as out of range.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), index).ec != std::errc())
        index = std::numeric_limits<std::uint64_t>::max();
    return index;
}

}  // namespace

bool LooksLikeBenchmarkFolder(const std::vector<std::string>& names) {
    bool parameters = false, views = false;
    for (const std::string& name : names) {
        // The folder needs both a parameters.cfg and at least one view name.
        parameters = parameters || name == kParameters;
        views = views || std::regex_match(name, BenchmarkName());
    }
    return parameters && views;
}

bool PlanBenchmarkFolder(const std::string& folder, const std::vector<std::string>& names, ViewPlan& plan,
                         std::string& error) {
    IniValues values;
    if (!ReadIniFile(folder + "/" + kParameters, values, error)) return false;
    plan.settingsFiles.push_back(folder + "/" + kParameters);
    if (!PlanBenchmarkViews(folder, names, values, plan, error)) return false;

    // The ground truth, where the folder has it, gives the range exactly.
    for (const std::string& name : names) {
        if (name != kGroundTruth) continue;
        std::vector<float> disparities;
        if (!ReadPfmSamples(folder + "/" + name, disparities, error)) return false;
        plan.settingsFiles.push_back(folder + "/" + name);
        if (const auto range = GroundTruthRange(disparities)) {
            plan.disparity = range;
            plan.disparitySource = std::string("the ground truth (") + kGroundTruth + ")";
        }
    }
    return true;
}

bool PlanBenchmarkViews(const std::string& folder, const std::vector<std::string>& names, const IniValues& values,
                        ViewPlan& plan, std::string& error) {
    const std::string path = folder + "/" + kParameters;
    std::int32_t columns = 0, rows = 0;
    double baseline = 0.0, focusDistance = 0.0, low = 0.0, high = 0.0;
    if (!Count(values, path, "num_cams_x", columns, error) || !Count(values, path, "num_cams_y", rows, error) ||
        !Number(values, path, "extrinsics", "baseline_mm", baseline, error) ||
        !Number(values, path, "extrinsics", "focus_distance_m", focusDistance, error) ||
        !Number(values, path, "meta", "disp_min", low, error) || !Number(values, path, "meta", "disp_max", high, error))
        return false;
    if (low > high) {
        error = path + ": disp_min " + DoubleText(low) + " is above disp_max " + DoubleText(high);
        return false;
    }

    // View index = row x num_cams_x + column, row 0 at the top.
    const std::size_t count = std::size_t(columns) * std::size_t(rows);
    // The views found, by index: as many as the folder has, however many
    // cameras the parameters claim.
    std::map<std::size_t, std::string> byIndex;
    for (const std::string& name : names) {
        std::smatch match;
        if (!std::regex_match(name, match, BenchmarkName())) continue;
        const std::uint64_t index = ViewIndex(match[1].str());
        if (index >= count) {
            error = folder + "/" + name + ": view " + std::to_string(index) + " is beyond the " +
                    std::to_string(columns) + " x " + std::to_string(rows) + " cameras of " + path;
            return false;
        }
        // Numbers are compared, not names: input_Cam01.png and input_Cam001.png are both view 1
        // and collide.
        const auto [it, inserted] = byIndex.emplace(index, name);
        if (!inserted) {
            error = folder + ": " + it->second + " and " + name + " are both view " + std::to_string(index);
            return false;
        }
    }
    plan.columns = columns;
    plan.rows = rows;
    plan.files.clear();
    plan.views.clear();
    // Files are pushed in index order, so file i is view i and the views run row by row.
    for (std::size_t i = 0; i < count; ++i) {
        const auto it = byIndex.find(i);
        if (it == byIndex.end()) {
            std::string number = std::to_string(i);
            // Pads the number to at least three digits, so a missing view 7 is reported as
            // input_Cam007.png.
            number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
            error = folder + "/input_Cam" + number + ".png is missing: view " + std::to_string(i) + " of " + path;
            return false;
        }
        ViewSource source;
        source.file = int(plan.files.size());
        plan.files.push_back(folder + "/" + it->second);
        plan.views.push_back(source);
    }
    plan.disparity = DisparityRange{low, high};
    plan.disparitySource = kParameters;
    return true;
}
