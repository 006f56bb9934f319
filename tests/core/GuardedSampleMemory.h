#pragma once

#include "lightfield/SampleMemory.h"

// An allocator that ends every block flush against a page that may not be
// touched, so that a lookup reading even one byte past the last sample
// crashes at once instead of passing by luck.
SampleMemory GuardedSampleMemory();
