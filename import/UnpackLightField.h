#pragma once

#include <functional>
#include <string>

struct UnpackOptions {
    // Unpack into a folder that already holds images or mirelo-pack.json:
    // its camera-array views are replaced, and those the file does not have
    // are removed, so that packing the folder gives the file again.
    bool force = false;
    std::function<void(int done, int total)> progress;  // hears each view written
};

// Takes the light field file at path apart into folder: one out_RR_CC.png
// per camera, row 00 at the top and column 00 at the left, and
// mirelo-pack.json with the header's floats, so that packing the folder
// again gives the same file, byte for byte. The folder is made when it is
// missing.
//
// All or nothing: every file is written complete beside its target before
// any is renamed into place, so a failure (a full disk, a file that cannot
// be loaded) leaves the folder as it was. A file that no folder can carry
// (non-finite header floats, more cameras along a side than a folder's
// layout reads, bytes past the samples) is refused before anything is
// written. False with a message naming the file at fault.
bool UnpackLightField(const std::string& path, const std::string& folder, const UnpackOptions& options,
                      std::string& error);
