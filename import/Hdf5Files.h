#pragma once

#include <cstddef>
#include <string>

#include "import/ImportLightField.h"
#include "import/ViewPlan.h"

// HDF5 files, MATLAB v7.3 files among them (HDF5 after a 512-byte user
// block). The known layouts are told by their datasets and attributes:
//   hci-h5        LF (camera row, camera column, y, x, RGB) with the
//                 attributes dH, focalLength and shift; GT_DEPTH, where
//                 present, gives the disparity range
//   benchmark-h5  LF (9, 9, 512, 512, 3) bytes, with disp_lowres or
//                 disp_highres as the range where present
//   toolbox-mat   a MATLAB file's LF(t, s, v, u, c), channels RGB and a weight
// Any other file: the first 4-D or 5-D numeric dataset, or --dataset's,
// with its axes from --axes or from their sizes (in MATLAB's order for a
// .mat). False with a message naming the file.
bool PlanHdf5File(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error);

// The same for a file's bytes in memory (HDF5's core driver keeps a copy),
// named name in messages (.mat for MATLAB's order of axes).
bool PlanHdf5Image(const void* bytes, std::size_t size, const std::string& name, const ImportOptions& options,
                   ViewPlan& plan, std::string& error);
