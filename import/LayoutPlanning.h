#pragma once

#include <string>

#include "import/ImportLightField.h"
#include "import/ViewPlan.h"

// Finds the layout of path (a folder or an image), or takes the one the
// options force, and plans its views: the files, the oriented camera grid
// and the size of one view, read from the files' headers only. False with a
// message naming the file or folder at fault.
bool PlanLayout(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error);
