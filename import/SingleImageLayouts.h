#pragma once

#include <string>

#include "import/ViewPlan.h"

// The layouts that hold every view in one image.

// columns x rows views tiled row by row, the top-left view first.
bool PlanMosaic(const std::string& path, std::int32_t columns, std::int32_t rows, ViewPlan& plan, std::string& error);

// One pitch x pitch block of pixels per microlens: pixel (r, c) belongs to
// view (r mod pitch, c mod pitch) at (r div pitch, c div pitch). Keeps the
// central views x views (0: 9 x 9 from a pitch of 11 up, else all), since
// the outer ones are vignetted.
bool PlanLenslet(const std::string& path, std::int32_t pitch, std::int32_t views, ViewPlan& plan, std::string& error);
