#pragma once

#include "lightfield/LightFieldHeader.h"

// A header with the given counts and the other fields set to usable values
// (1.0).
LightFieldHeader CountsHeader(int s, int t, int u, int v);
