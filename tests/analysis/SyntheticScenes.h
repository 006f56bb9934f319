#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lightfield/LightField.h"

// Light fields of scenes whose every pixel's disparity is known, for
// measuring disparity maps: rectangles on planes, possibly slanted, each
// with a texture, seen by a grid of cameras as the sample scene is.

enum class Texture {
    Noise,  // smooth random grey-and-colour blotches a few pixels across
    Flat,   // one colour
    Sky,    // a smooth grey gradient from top to bottom, as a sky or a backdrop
};

struct SceneLayer {
    float x0, y0, x1, y1;          // the rectangle in reference pixels (columns, rows from the top left)
    float disparity;               // at the view's centre
    float slopeX = 0, slopeY = 0;  // change of disparity per pixel across and down
    Texture texture = Texture::Noise;
    std::uint32_t seed = 1;
    float DisparityAt(float x, float y) const;
};

struct Scene {
    std::string name;
    std::int32_t size = 128, cameras = 9;  // views of size x size, cameras x cameras of them
    std::vector<SceneLayer> layers;        // the last should cover the whole view
};

struct SceneLightField {
    std::unique_ptr<CLightField> field;
    std::vector<float> truth;  // the centre view's disparity, size x size
};

// The light field of a scene and the truth at its centre camera.
SceneLightField MakeSceneLightField(const Scene& scene);

// The sample light field (mirelo-sample's scene) and the truth at its centre.
SceneLightField MakeSampleLightField(std::int32_t size, std::int32_t cameras);

// Textured objects at disparities 1.5 and 0.75 before a smooth backdrop at
// disparity 0 that fills most of the view.
Scene BackdropScene(std::int32_t size);

// The scenes the quality figures are measured on.
std::vector<Scene> TestScenes(std::int32_t size);
