#pragma once

#include "lightfield/RgbImage.h"

// How sharp one layer of the sample's scene (an index of SampleLayers())
// looks on a view rendered at the light field's own size: the mean squared
// difference between neighbouring pixels over the part of the layer that no
// nearer layer covers, margin pixels away from every edge (where blur from
// the other layers spills over). Fails the test when fewer than minArea
// pixels are left to measure.
double LayerSharpness(const RgbImage& image, int layer, double margin, long minArea);
