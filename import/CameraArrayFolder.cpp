#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <utility>

#include "import/FolderLayouts.h"
#include "lightfield/NumberText.h"

namespace {

// out_RR_CC.png, out_RR_CC_Y_X.png, either with a "_" before the extension.
const std::regex& CameraArrayName() {
    static const std::regex name(
        R"(out_(\d+)_(\d+)(_([-+]?[0-9.]+(?:[eE][-+]?\d+)?)_([-+]?[0-9.]+(?:[eE][-+]?\d+)?))?_?\.(png|jpe?g))",
        std::regex::icase);
    return name;
}

// A row or column number of a name, held at the limit below once past it,
// where atoi would wrap a long run of digits round to any int.
int IndexOfDigits(const std::string& digits) {
    int value = 0;
    for (char c : digits) value = std::min(value * 10 + (c - '0'), kMaxCamerasPerSide);
    return value;
}

// A camera position of a name. The pattern has checked its form; what does
// not read as a number ("." alone) is 0, and a number out of range is the
// nearest of infinity or 0, so that the name still places its view.
double PositionOfText(const std::string& text) {
    double value = 0.0;
    std::size_t used = 0;
    ReadNumberPrefix(text, value, used);
    return value;
}

struct NamedView {
    int row = 0;
    int column = 0;
    bool hasPosition = false;
    double y = 0.0;
    double x = 0.0;
};

// The slope of a least-squares line through (index, position) pairs.
double Slope(const std::vector<std::pair<double, double>>& points) {
    double meanIndex = 0.0, meanPosition = 0.0;
    for (const auto& p : points) {
        meanIndex += p.first;
        meanPosition += p.second;
    }
    meanIndex /= double(points.size());
    meanPosition /= double(points.size());
    double covariance = 0.0, variance = 0.0;
    for (const auto& p : points) {
        covariance += (p.first - meanIndex) * (p.second - meanPosition);
        variance += (p.first - meanIndex) * (p.first - meanIndex);
    }
    return variance > 0.0 ? covariance / variance : 0.0;
}

}  // namespace

bool IsCameraArrayViewName(const std::string& name) { return std::regex_match(name, CameraArrayName()); }

bool LooksLikeCameraArrayFolder(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (std::regex_match(name, CameraArrayName())) return true;
    return false;
}

bool PlanCameraArrayFolder(const std::string& folder, const std::vector<std::string>& names, ViewPlan& plan,
                           std::string& error) {
    std::map<std::pair<int, int>, std::string> byPlace;
    std::vector<NamedView> found;
    int rows = 0, columns = 0;
    bool allPositioned = true;
    for (const std::string& name : names) {
        std::smatch match;
        if (!std::regex_match(name, match, CameraArrayName())) continue;
        NamedView view;
        view.row = IndexOfDigits(match[1].str());
        view.column = IndexOfDigits(match[2].str());
        if (view.row >= kMaxCamerasPerSide || view.column >= kMaxCamerasPerSide) {
            error = folder + "/" + name + ": row or column beyond " + std::to_string(kMaxCamerasPerSide - 1) +
                    " (at most " + std::to_string(kMaxCamerasPerSide) + " cameras along a side)";
            return false;
        }
        view.hasPosition = match[3].matched;
        if (view.hasPosition) {
            view.y = PositionOfText(match[4].str());
            view.x = PositionOfText(match[5].str());
        }
        allPositioned = allPositioned && view.hasPosition;
        const auto place = std::make_pair(view.row, view.column);
        const auto [it, inserted] = byPlace.emplace(place, name);
        if (!inserted) {
            error = folder + ": " + it->second + " and " + name + " are both the view of row " +
                    std::to_string(view.row) + ", column " + std::to_string(view.column);
            return false;
        }
        rows = std::max(rows, view.row + 1);
        columns = std::max(columns, view.column + 1);
        found.push_back(view);
    }
    if (found.empty()) {
        error = folder + " holds no camera-array views (out_RR_CC.png)";
        return false;
    }

    // Every place of the grid needs its view.
    plan.columns = columns;
    plan.rows = rows;
    plan.files.clear();
    plan.views.clear();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto it = byPlace.find({row, column});
            if (it == byPlace.end()) {
                char expected[32];
                std::snprintf(expected, sizeof expected, "out_%02d_%02d", row, column);
                error = folder + "/" + expected + ".png is missing: the view of row " + std::to_string(row) +
                        ", column " + std::to_string(column) + " of the " + std::to_string(columns) + " x " +
                        std::to_string(rows) + " grid";
                return false;
            }
            ViewSource source;
            source.file = int(plan.files.size());
            plan.files.push_back(folder + "/" + it->second);
            plan.views.push_back(source);
        }
    }

    // The positions say which way the camera moves: X is taken to grow to
    // the right and Y downwards, as the indices do when there are no numbers.
    if (allPositioned) {
        std::vector<std::pair<double, double>> xByColumn, yByRow;
        for (const NamedView& view : found) {
            xByColumn.emplace_back(view.column, view.x);
            yByRow.emplace_back(view.row, view.y);
        }
        OrientViewPlan(plan, Slope(xByColumn) < 0.0, Slope(yByRow) < 0.0, false);
    }
    return true;
}
