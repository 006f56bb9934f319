#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Semi-global aggregation of a cost volume (Hirschmüller's SGM): along each
// of the four axis directions, every pixel's cost for a trial adds the best
// of the path before it, that path's cost at the same trial, at a trial next
// to it plus small, or at any trial plus large. A flat patch so takes its
// disparity from the edges around it, along the rows and the columns, while
// a jump of disparity costs only large, made smaller where the guide image
// has an edge, where surfaces meet.
struct SemiGlobalSettings {
    float small = 1.0f;   // a change of one trial between neighbours
    float large = 12.0f;  // any larger change, where the guide is flat
    float edge = 2.0f;    // grey levels of guide difference that halve large, about: small, so a
                          // jump costs little at any visible edge and much only in flat patches
};

// volume holds slices of width x height costs, one per trial; it is
// replaced by the sum of the four paths' costs. threads share the lines.
void SemiGlobalAggregate(std::vector<float>& volume, std::int32_t width, std::int32_t height, std::size_t trials,
                         const std::vector<float>& guide, const SemiGlobalSettings& settings, unsigned threads);
