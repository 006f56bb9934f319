/*
 * Turns a light field into one of three depth exports. It computes the disparity map of the view
 * set by the translate options, then writes that map's disparity or confidence as a PFM or PNG, or
 * its confident pixels as a PLY point cloud. DepthExportProblem checks the output's extension
 * against the chosen export. WriteDepthExport itself writes PFM for every name not ending in .png,
 * so other extensions are kept out only by that check. A bad_alloc while computing or writing
 * becomes an error message rather than an exception.
 */
#include "DisparityExport.h"

#include <new>
#include <optional>
#include <vector>

#include "DepthFiles.h"
#include "analysis/DisparityMap.h"

namespace {

// Pixels whose confidence is below this value are left out of a point cloud.
constexpr float kPointConfidence = 0.25f;  // pixels less sure than this stay out of a point cloud

// Only text is lowered before comparing, so tail must be given in lower case. "OUT.PFM" then
// matches ".pfm". A tail longer than text gives false, and an empty tail gives true.
bool EndsWith(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
}

// The reference view's pixels with a positive disparity and enough
// confidence, as points in camera steps: a pixel x columns right of the
// centre at disparity d lies x / d steps right of the camera, as a camera
// moved that far would see it straight ahead; the depth is W / d, W the
// view's width, as for views spanning about 53 degrees across.
std::vector<ColouredPoint> PointCloud(const CLightField& field, const DisparityMap& map) {
    std::vector<ColouredPoint> points;
    // The centre can fall between pixels: a width of 5 gives cx = 2, and a width of 4 gives cx =
    // 1.5.
    const double cx = 0.5 * (map.width - 1), cy = 0.5 * (map.height - 1);
    const std::size_t viewSize = std::size_t(map.width) * std::size_t(map.height);
    // Views are stored whole, one after another, each viewSize pixels long. The reference view is
    // number refV * uCount + refU. The map's width and height are used as the view's size.
    const Rgb8* view =
        &field.samples[viewSize * (std::size_t(map.refV) * std::size_t(field.uCount) + std::size_t(map.refU))];
    for (std::int32_t y = 0; y < map.height; ++y)
        for (std::int32_t x = 0; x < map.width; ++x) {
            const std::size_t p = std::size_t(y) * std::size_t(map.width) + std::size_t(x);
            const double d = map.disparity[p];
            // The negated test also drops NaN, as well as zero or negative disparities, which
            // would divide by zero or flip the point. For example, with width 101, cx = 50, x = 70
            // and d = 2, the point has x = 10 and z = -50.5.
            if (!(d > 0.0) || map.confidence[p] < kPointConfidence) continue;
            points.push_back(ColouredPoint{float((x - cx) / d), float((cy - y) / d), float(-map.width / d), view[p]});
        }
    return points;
}

}  // namespace

// With no export, the only problem is a stray --colormap. A point cloud needs .ply and no
// --colormap. A map needs .png when coloured and .pfm or .png otherwise. The extension test
// ignores case, so "--confidence OUT.PFM" passes.
std::string DepthExportProblem(const DepthExportOptions& o, const std::string& output) {
    const bool pfm = EndsWith(output, ".pfm"), png = EndsWith(output, ".png"), ply = EndsWith(output, ".ply");
    if (o.what == DepthExport::None) return o.colormap ? "--colormap needs --disparity-map or --confidence" : "";
    const char* option = o.what == DepthExport::DisparityMap ? "--disparity-map"
                         : o.what == DepthExport::Confidence ? "--confidence"
                                                             : "--point-cloud";
    if (o.what == DepthExport::PointCloud) {
        if (o.colormap) return "--colormap colours a map, not a point cloud";
        return ply ? "" : "--point-cloud writes a .ply file, not '" + output + "'";
    }
    if (o.colormap && !png) return "--colormap writes a .png file, not '" + output + "'";
    return pfm || png ? "" : std::string(option) + " writes a .pfm or .png file, not '" + output + "'";
}

bool WriteDepthExport(const CLightField& field, const std::string& input, const DepthExportOptions& o,
                      const std::string& output, std::string& error) {
    DisparityOptions options;
    options.translateX = o.translateX;
    options.translateY = o.translateY;
    options.threads = o.threads;
    // The map is declared outside the try, but every use of it is inside, so a bad_alloc from the
    // computation, the point cloud or any writer ends in the same message.
    std::optional<DisparityMap> map;
    try {
        std::string why;
        map = ComputeDisparityMap(field, options, why);
        if (!map) {
            error = input + ": no disparity map: " + why;
            return false;
        }
        if (o.what == DepthExport::PointCloud) {
            const std::vector<ColouredPoint> points = PointCloud(field, *map);
            if (points.empty()) {
                error = input + ": no point cloud: no pixel has a confident positive disparity";
                return false;
            }
            return WritePly(output, points,
                            "x right, y up, z back to the camera (the scene at negative z), in camera steps; "
                            "depth as for views 53 degrees wide",
                            error);
        }
        // This binds a reference to the map's own vector, so no copy is made for the writers.
        const std::vector<float>& values = o.what == DepthExport::DisparityMap ? map->disparity : map->confidence;
        // --colormap takes precedence over the extension; DepthExportProblem has already required
        // .png for it.
        if (o.colormap) return WriteColourMapPng(output, map->width, map->height, values, error);
        if (EndsWith(output, ".png"))
            return WriteScaledPng(
                output, map->width, map->height, values,
                o.what == DepthExport::DisparityMap ? "disparity in pixels per camera step" : "confidence from 0 to 1",
                error);
        return WritePfm(output, map->width, map->height, values, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the disparity map of " + input;
        return false;
    }
}
