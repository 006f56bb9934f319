#pragma once

#include <functional>
#include <string>

// Takes the light field file at path apart into folder: one out_RR_CC.png
// per camera, row 00 at the top and column 00 at the left, and
// mirelo-pack.json with the header's floats, so that packing the folder
// again gives the same file. The folder is made when it is missing. False
// with a message naming the file at fault; a file that cannot be loaded
// leaves nothing written.
bool UnpackLightField(const std::string& path, const std::string& folder, std::string& error,
                      const std::function<void(int done, int total)>& progress = {});
