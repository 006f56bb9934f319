#pragma once

#include <string>
#include <vector>

#include "import/IniFile.h"
#include "import/ViewPlan.h"

// The layouts of a folder with one image per view. Each reads the names
// in names (the folder's files, without the folder) and fills plan's files,
// grid and views; false with a message naming the folder or file at fault.

// out_RR_CC[_Y_X][_].png|jpg: the grid from RR and CC, the orientation
// fitted from the camera positions Y and X where the names give them.
bool PlanCameraArrayFolder(const std::string& folder, const std::vector<std::string>& names, ViewPlan& plan,
                           std::string& error);

// input_CamNNN.png with parameters.cfg, which gives the grid and the disparity range.
bool PlanBenchmarkFolder(const std::string& folder, const std::vector<std::string>& names, ViewPlan& plan,
                         std::string& error);
// The same with parameters.cfg already read into values.
bool PlanBenchmarkViews(const std::string& folder, const std::vector<std::string>& names, const IniValues& values,
                        ViewPlan& plan, std::string& error);

// Every image of the folder in natural name order, row by row, on a grid of
// columns x rows cameras (the files column by column with transposed).
bool PlanGridFolder(const std::string& folder, const std::vector<std::string>& names, std::int32_t columns,
                    std::int32_t rows, bool transposed, ViewPlan& plan, std::string& error);

// The most cameras a folder's layout has along one side.
constexpr int kMaxCamerasPerSide = 4096;

// Whether name is that of a camera-array view, one a camera-array folder reads.
bool IsCameraArrayViewName(const std::string& name);

// Whether names look like a camera-array folder, or a benchmark folder.
bool LooksLikeCameraArrayFolder(const std::vector<std::string>& names);
bool LooksLikeBenchmarkFolder(const std::vector<std::string>& names);
