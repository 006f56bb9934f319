#pragma once

#include <cstdint>
#include <vector>

// Edge-aware smoothing of cost slices, guided by the reference view's grey
// image: within each window the output is a linear function of the guide,
// fitted to the input, so costs are averaged over a surface but not across
// an edge of the guide (He, Sun and Tang's guided filter).

// The mean over the (2 radius + 1)^2 window around each pixel of a width x
// height image, the window cut at the borders.
void BoxMean(const float* in, std::int32_t width, std::int32_t height, std::int32_t radius, float* out,
             std::vector<float>& scratch);

class GuidedFilter {
public:
    // epsilon: the guide's variance (grey levels squared) below which a
    // window is smoothed flat rather than following the guide.
    GuidedFilter(const std::vector<float>& guide, std::int32_t width, std::int32_t height, std::int32_t radius,
                 float epsilon);
    // Filters a width x height slice in place; not thread-safe: one filter
    // a thread (copies share nothing).
    void Apply(float* slice);

private:
    const std::vector<float>& m_guide;
    std::int32_t m_width, m_height, m_radius;
    float m_epsilon;
    std::vector<float> m_meanI, m_varI;               // of the guide, once
    std::vector<float> m_meanP, m_meanIP, m_scratch;  // per slice
};
