#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "TempDir.h"
#include "lightfield/LightField.h"
#include "lightfield/LightFieldHeader.h"
#include "render/core/ViewSettings.h"

// Small light fields and view settings drawn at random, for tests that hold
// the fast pass against the reference pass. Most values are ordinary; some
// are the awkward ones a file or a slider can bring: zero and negative
// divisors, non-finite and extreme scales, counts of 0 and 1.

// A header with counts from 0 to 6 (mostly 2 or more) and parameters drawn
// from ordinary and awkward values.
LightFieldHeader RandomHeader(std::mt19937& random);

// Settings near the viewer's range, sometimes beyond it.
ViewSettings RandomSettings(std::mt19937& random);

// Writes a file with the header and random colours into dir and loads it.
std::unique_ptr<CLightField> RandomLightField(const TempDir& dir, const LightFieldHeader& header, std::mt19937& random);

std::ostream& operator<<(std::ostream& os, const LightFieldHeader& h);
std::ostream& operator<<(std::ostream& os, const ViewSettings& s);
