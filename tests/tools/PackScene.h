#pragma once

#include <string>
#include <vector>

#include "SampleScene.h"
#include "lightfield/RgbImage.h"

// The sample's scene as views on disk, the way real light fields come, for
// mirelo-pack to read back.

// The view of the camera in row (from the top) and column (from the left) of
// the grid: the sample's camera u = uCount - 1 - column, v = row.
RgbImage SceneView(const SampleGrid& grid, int row, int column);

// Writes every view of grid as folder/name(row, column).png.
void WriteSceneViews(const SampleGrid& grid, const std::string& folder,
                     std::string (*name)(const SampleGrid& grid, int row, int column));

// All views tiled row by row into one image.
RgbImage SceneMosaic(const SampleGrid& grid);

// All views as a lenslet image: pixel (r, c) is view (r mod rows, c mod
// columns) at (r div rows, c div columns), for a square grid.
RgbImage SceneLenslet(const SampleGrid& grid);

// Writes a PNG; fails the test when it cannot.
void WriteTestPng(const std::string& path, const RgbImage& image);

// The samples of a light field file, after its 40-byte header.
std::string SamplesOf(const std::string& fileBytes);

// The view of camera (u, v) in a light field file's bytes.
RgbImage ViewOf(const std::string& fileBytes, int u, int v);
