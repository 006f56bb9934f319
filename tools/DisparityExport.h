#pragma once

#include <cstdint>
#include <string>

#include "lightfield/LightField.h"

// mirelo-render's depth exports: the disparity map of one view, its
// confidence, or its pixels as a point cloud, instead of a rendered still.

enum class DepthExport {
    None,
    DisparityMap,  // --disparity-map: OUT.pfm (float32) or OUT.png (16-bit grey, or --colormap)
    Confidence,    // --confidence: the same formats, 0 to 1
    PointCloud,    // --point-cloud: OUT.ply
};

struct DepthExportOptions {
    DepthExport what = DepthExport::None;
    bool colormap = false;    // 8-bit colour PNG instead of 16-bit grey
    float translateX = 0.0f;  // the view, as the sliders set it (within +-0.5)
    float translateY = 0.0f;
    unsigned threads = 0;  // 0: one per core
};

// Why output cannot take this export (by its extension), or empty when it
// can; a usage error of the command line.
std::string DepthExportProblem(const DepthExportOptions& options, const std::string& output);

// Computes the map of lightField and writes it to output through the safe
// writer. False with a message (naming input) when there is no map to make,
// no point to write, or the file cannot be written: nothing is left behind.
bool WriteDepthExport(const CLightField& lightField, const std::string& input, const DepthExportOptions& options,
                      const std::string& output, std::string& error);
