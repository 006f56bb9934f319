#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/ViewPlan.h"
#include "import/ViewResampling.h"

// Light fields stored as one 4-D or 5-D array of samples (HDF5, MATLAB
// v7.3, NumPy): which axis is which, and how its samples become RGB views.

// The roles of an array's axes. A camera row runs from the top camera
// down, a camera column from the leftmost camera right.
enum class ArrayAxis { CameraRow, CameraColumn, ImageRow, ImageColumn, Channel };

// The element types read; HDF5 converts its own to these.
enum class SampleType { UInt8, UInt16, Float32, Float64 };

std::size_t SampleSize(SampleType type);

// An array's shape, in the order the caller names its axes, and the role
// of each axis.
struct ArrayShape {
    std::vector<std::int64_t> dims;
    std::vector<ArrayAxis> roles;  // one per dimension, once found
};

// The roles of dims from the letters of --axes (v camera row, u camera
// column, y image row, x image column, c channels), or, without them, from
// the sizes: channels of 1, 3 or 4 at either end, two small camera axes and
// two larger image axes, each pair taken row first. False with the reason
// (which axes could not be told apart) in why.
bool InferAxes(ArrayShape& shape, const std::string& letters, std::string& why);

// Whether letters is a valid --axes value: 4 or 5 of v, u, y, x, c, each once, c optional.
bool AreAxisLetters(const std::string& letters);

// The shape in words: "9 x 9 x 512 x 512 x 3".
std::string ShapeText(const std::vector<std::int64_t>& dims);

// One view's samples as read: height x width x channels elements of type,
// element (y, x, c) at y * strideY + x * strideX + c * strideC.
struct RawView {
    std::vector<unsigned char> bytes;
    std::int64_t strideY = 0, strideX = 0, strideC = 0;
};

// Reads the views of one array; shared by the import's workers, so
// ReadView is safe to call from several threads at once.
class ArrayViews {
public:
    // shape's roles must be known.
    ArrayViews(std::string path, SampleType type, const ArrayShape& shape);
    virtual ~ArrayViews() = default;

    // Reads every sample of a float array once: refuses NaN and infinity
    // and finds the largest sample, which sets the scale. Nothing to do for
    // integers.
    bool Prepare(std::int32_t rows, std::int32_t columns, std::string& error);

    // The view of the camera at (row, column) of the array, as 8-bit RGB;
    // a fourth channel weighs the colour as a lenslet image's alpha does.
    bool ReadView(std::int32_t row, std::int32_t column, RgbImage& view, std::string& error) const;

    // How the samples were read, for the user: "16-bit, rounded to 8 bits".
    std::string SampleNote() const;

    const std::string& Path() const { return m_path; }

protected:
    // The samples of one view, as the file holds them.
    virtual bool ReadRaw(std::int32_t row, std::int32_t column, RawView& raw, std::string& error) const = 0;

private:
    std::string m_path;
    SampleType m_type;
    std::int32_t m_width, m_height, m_channels;
    double m_top = 1.0;  // the float sample that becomes 255
};

// Fills plan with the views of array: a Kind::Array source per camera, row
// by row, from a shape whose roles are known. False when the shape cannot
// make a light field (sizes beyond what a view may have), with a message
// naming path.
bool PlanArrayViews(const std::string& path, const ArrayShape& shape, std::shared_ptr<ArrayViews> array, ViewPlan& plan,
                    std::string& error);
