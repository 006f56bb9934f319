#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lightfield/Rgb8.h"

// The file formats of the depth exports. Every writer goes through the safe
// writer and returns false with a message on failure.

// PFM as the HCI 4D light field benchmark writes it: "Pf", the width and
// height, the scale -1 (little-endian), then float32 rows from the bottom
// row up. values is width x height, top row first.
bool WritePfm(const std::string& path, std::int32_t width, std::int32_t height, const std::vector<float>& values,
              std::string& error);

// A 16-bit grey PNG whose level g stands for offset + scale x g; the two,
// and what the values are, go in the PNG's text chunks ("offset", "scale",
// "quantity"). The levels span the values' range.
bool WriteScaledPng(const std::string& path, std::int32_t width, std::int32_t height, const std::vector<float>& values,
                    const std::string& quantity, std::string& error);

// An 8-bit colour PNG of values through a perceptual colour map (viridis:
// dark blue for the lowest, yellow for the highest of the values' range).
bool WriteColourMapPng(const std::string& path, std::int32_t width, std::int32_t height,
                       const std::vector<float>& values, std::string& error);

// The viridis colour at t in [0, 1].
Rgb8 Viridis(float t);

// A binary little-endian PLY of coloured points.
struct ColouredPoint {
    float x, y, z;
    Rgb8 colour;
};
bool WritePly(const std::string& path, const std::vector<ColouredPoint>& points, const std::string& comment,
              std::string& error);
