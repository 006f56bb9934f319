#pragma once

#include <string>

#include "lightfield/RgbImage.h"

// JPEG views, for the importer's tests.

// Writes image as a JPEG; fails the test when it cannot.
void WriteTestJpeg(const std::string& path, const RgbImage& image);
