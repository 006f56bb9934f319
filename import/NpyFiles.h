#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/ArrayViews.h"
#include "import/ImportLightField.h"

// NumPy's .npy files: a magic string, a version, a Python dict literal
// giving the element type, the order and the shape, then the raw array.

struct NpyHeader {
    SampleType type = SampleType::UInt8;
    bool bigEndian = false;
    bool fortranOrder = false;
    std::vector<std::int64_t> shape;
    std::size_t dataOffset = 0;  // where the samples start
};

// Parses the header at the start of bytes (the first size bytes of the
// file; more than the header is fine). Strict: the three keys once each,
// nothing else, the element types the importer reads. False with the
// reason in why when it is not such a header or is cut short.
bool ParseNpyHeader(const unsigned char* bytes, std::size_t size, NpyHeader& header, std::string& why);

// The most bytes a .npy header may take, with its magic and length.
constexpr std::size_t kMaxNpyHeaderBytes = 65536 + 12;

// Plans the views of a .npy file: its shape read as (camera row, camera
// column, image row, image column, channels) unless --axes or the sizes say
// otherwise; the file's size must be what the header says.
bool PlanNpyFile(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error);
