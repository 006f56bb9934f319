#pragma once

#include <string>
#include <vector>

#include "import/ImportLightField.h"

// What the viewer opens: one light field file, folder of views or image,
// or several files of one folder that are the views of one light field.
struct LightFieldSource {
    std::vector<std::string> paths;
    ImportOptions options;  // how to read a folder or an image: the layout and the rest
};
