#pragma once

#include "import/ImageDecoding.h"
#include "import/ViewPlan.h"
#include "import/ViewResampling.h"

// The view that source names in a decoded image, plan.width x plan.height
// pixels. A lenslet view is weighted by the image's alpha, where it has one,
// so that the empty views at the lenses' edges are dark.
RgbImage ExtractView(const DecodedImage& image, const ViewSource& source, const ViewPlan& plan);
