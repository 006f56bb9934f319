#pragma once

// The disparity of the scene, in pixels of the views as decoded per camera
// step: positive for near points, whose images move against the camera.
struct DisparityRange {
    double farthest = 0.0;  // smallest disparity
    double nearest = 0.0;   // largest disparity
};
