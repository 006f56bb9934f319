#pragma once

#include <cstdint>
#include <string>

#include "StillRender.h"
#include "import/ImageEncoding.h"

class CLightField;

// mirelo-render's --all-in-focus: the view that the controls at positions
// show, with each pixel converged over the whole aperture at its own
// disparity, as the disparity map of that view measures it. The map's
// confident pixels set the disparities the focus spans; a progress bar
// shows on a terminal. Writes output through the safe writer, or nothing,
// with a message on stderr; the tool's exit status (1 when there is no map
// to focus by, memory runs out or the file cannot be written).
struct AllInFocusRequest {
    ControlPositions positions;
    std::int32_t width = 320;
    std::int32_t height = 320;
    int threads = 0;  // 0: one per core
};

int WriteAllInFocus(const CLightField& lightField, const std::string& input, const AllInFocusRequest& request,
                    const std::string& output, ImageFormat format);
