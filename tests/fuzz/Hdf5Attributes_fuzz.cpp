// Fuzzes the HDF5 importer on a file held in memory (the library's core
// driver): the datasets and attributes that tell the layouts apart, their
// shapes and types, the ground truth, and the reading of the views.
//
// An input is the bytes of an HDF5 file; its first byte chooses whether it
// is taken as a .h5 or, in MATLAB's order of axes, a .mat.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/ArrayViews.h"
#include "import/Hdf5Files.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string name = data[0] & 1 ? "fuzz.mat" : "fuzz.h5";
    ImportOptions options;
    ViewPlan plan;
    std::string error;
    if (!PlanHdf5Image(data + 1, size - 1, name, options, plan, error)) {
        Require(error.find(name) != std::string::npos, "a failure names the file");
        return 0;
    }
    Require(plan.array != nullptr && plan.columns > 0 && plan.rows > 0 && plan.width > 0 && plan.height > 0,
            "a plan has views");
    Require(plan.views.size() == std::size_t(plan.columns) * std::size_t(plan.rows), "a view for every camera");
    if (plan.disparity) Require(plan.disparity->farthest <= plan.disparity->nearest, "the range is in order");
    // Reading views past a few megabytes takes the fuzzer's time for nothing new.
    if (std::uint64_t(plan.width) * std::uint64_t(plan.height) * std::uint64_t(plan.views.size()) > (1u << 20))
        return 0;
    if (!plan.array->Prepare(plan.rows, plan.columns, error)) {
        Require(error.find(name) != std::string::npos, "a failure names the file");
        return 0;
    }
    RgbImage view;
    for (const ViewSource& source : plan.views) {
        if (!plan.array->ReadView(source.y, source.x, view, error)) {
            Require(error.find(name) != std::string::npos, "a failure names the file");
            return 0;
        }
        Require(view.width == plan.width && view.height == plan.height, "a view has the plan's size");
    }
    return 0;
}
