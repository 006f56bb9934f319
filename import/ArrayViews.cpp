/*
 * Works out which axis of a 4-D or 5-D sample array is which, then turns each camera's slice into
 * an 8-bit RGB view. InferAxes fills ArrayShape::roles, either from --axes letters or from the
 * sizes alone. ArrayViews takes the image sizes and channel count from those roles, and
 * PlanArrayViews checks the sizes and lists one view per camera. For float arrays, Prepare must
 * run before ReadView: it scans every view once and sets m_top, the sample that ReadView maps to
 * 255. Each view's bytes come from the subclass's ReadRaw and are addressed through the strides it
 * returns.
 */
#include "import/ArrayViews.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "import/FolderLayouts.h"
#include "lightfield/NumberText.h"

namespace {

// Rounds to the nearest step: 257 gives (257·255 + 32767) / 65535 = 1, 128 gives 0, and 65535
// gives 255.
std::uint8_t RoundTo8Bits(std::uint16_t value) {
    // As the PNG decoder rounds 16-bit channels.
    return static_cast<std::uint8_t>((std::uint32_t(value) * 255u + 32767u) / 65535u);
}

// Copying with memcpy lets a sample at any byte offset of the raw buffer be read without alignment
// or aliasing trouble.
template <typename T>
T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// This holds because ArrayAxis lists CameraRow, CameraColumn, ImageRow, ImageColumn and Channel in
// the order of size[] in PlanArrayViews.
int RoleIndex(ArrayAxis axis) { return int(axis); }

// A letter's offset here is the ArrayAxis value it names, so 'y' at offset 2 is ImageRow.
const char kLetters[] = "vuyxc";  // in the order of ArrayAxis

}  // namespace

std::size_t SampleSize(SampleType type) {
    switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::UInt16: return 2;
    case SampleType::Float32: return 4;
    case SampleType::Float64: return 8;
    }
    // Reached only for a value outside the enumerators.
    return 1;
}

// Joins the sizes with " x "; empty dims give an empty string.
std::string ShapeText(const std::vector<std::int64_t>& dims) {
    std::string text;
    for (std::int64_t d : dims) text += (text.empty() ? "" : " x ") + std::to_string(d);
    return text;
}

bool AreAxisLetters(const std::string& letters) {
    if (letters.size() != 4 && letters.size() != 5) return false;
    bool seen[5] = {};
    for (char l : letters) {
        const char* at = std::strchr(kLetters, std::tolower(static_cast<unsigned char>(l)));
        // The '\0' test comes first because strchr also finds the terminator, whose offset 5 would
        // index past seen. Case is ignored, so "VUYX" passes.
        if (l == '\0' || at == nullptr || seen[at - kLetters]) return false;
        seen[at - kLetters] = true;
    }
    // All four non-channel letters must be present, so a 4-letter value cannot contain c, and a
    // 5-letter value holds all five.
    return seen[0] && seen[1] && seen[2] && seen[3];
}

bool InferAxes(ArrayShape& shape, const std::string& letters, std::string& why) {
    const std::vector<std::int64_t>& dims = shape.dims;
    const std::size_t rank = dims.size();
    // Every role starts as Channel, and the paths below overwrite each non-channel axis.
    shape.roles.assign(rank, ArrayAxis::Channel);
    if (rank != 4 && rank != 5) {
        why = "is " + std::to_string(rank) + "-D (" + ShapeText(dims) +
              "); a light field is 4-D (grey) or 5-D (with channels)";
        return false;
    }
    if (!letters.empty()) {
        if (letters.size() != rank) {
            why = "--axes " + letters + " names " + std::to_string(letters.size()) + " axes, but the array has " +
                  std::to_string(rank) + " (" + ShapeText(dims) + ")";
            return false;
        }
        // Expects letters that AreAxisLetters has accepted. Each letter's offset in kLetters
        // becomes the role, so "vuyxc" maps axis i to role i.
        for (std::size_t i = 0; i < rank; ++i) {
            const char l = char(std::tolower(static_cast<unsigned char>(letters[i])));
            shape.roles[i] = ArrayAxis(std::strchr(kLetters, l) - kLetters);
        }
        return true;
    }

    // The channels: an end of 1, 3 or 4 entries.
    std::vector<std::size_t> rest;
    // Exactly one end must hold 1, 3 or 4 entries. 9 x 9 x 512 x 512 x 3 puts the channels last
    // and leaves rest = {0, 1, 2, 3}; 3 x 9 x 9 x 512 x 512 puts them first and leaves {1, 2, 3,
    // 4}.
    if (rank == 5) {
        auto channels = [](std::int64_t d) { return d == 1 || d == 3 || d == 4; };
        const bool first = channels(dims[0]), last = channels(dims[4]);
        if (first == last) {
            why = first ? "could not tell which axis holds the channels: the first and the last both have 1, 3 or 4"
                        : "could not tell which axis holds the channels: neither end has 1, 3 or 4";
            why += " entries (" + ShapeText(dims) + ")";
            return false;
        }
        shape.roles[first ? 0 : 4] = ArrayAxis::Channel;
        for (std::size_t i = first ? 1 : 0; i < (first ? 5u : 4u); ++i) rest.push_back(i);
    } else {
        rest = {0, 1, 2, 3};
    }

    // The two smallest of the rest are the cameras, next to each other.
    std::vector<std::size_t> bySize = rest;
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) { return dims[a] < dims[b]; });
    // The second smallest must be strictly below the third, or the camera pair is ambiguous: 9 x 9
    // x 512 x 512 passes (9 < 512), while 9 x 512 x 512 x 512 fails.
    if (dims[bySize[1]] >= dims[bySize[2]]) {
        why = "could not tell the camera axes from the image axes: two of them have " +
              std::to_string(dims[bySize[1]]) + " entries (" + ShapeText(dims) + ")";
        return false;
    }
    // a is the earlier of the two camera axes, so it becomes the camera row whatever their sizes.
    std::size_t a = std::min(bySize[0], bySize[1]), b = std::max(bySize[0], bySize[1]);
    const auto pos = [&](std::size_t axis) {
        return std::size_t(std::find(rest.begin(), rest.end(), axis) - rest.begin());
    };
    // pos gives places within rest, so the pair must sit at places 0-1 or 2-3: the cameras lead or
    // trail the image axes, never split apart or between them. 512 x 512 x 9 x 9 puts them at
    // places 2 and 3 and passes.
    if (pos(b) != pos(a) + 1 || pos(a) == 1) {
        why = "could not tell which axes are the cameras': the two smallest (" + std::to_string(dims[a]) + " and " +
              std::to_string(dims[b]) + " entries) lie apart from each other or between the image's (" +
              ShapeText(dims) + ")";
        return false;
    }
    shape.roles[a] = ArrayAxis::CameraRow;
    shape.roles[b] = ArrayAxis::CameraColumn;
    bool row = true;
    // The two axes left over are taken in array order, the first as the image row.
    for (std::size_t i : rest) {
        if (i == a || i == b) continue;
        shape.roles[i] = row ? ArrayAxis::ImageRow : ArrayAxis::ImageColumn;
        row = false;
    }
    return true;
}

ArrayViews::ArrayViews(std::string path, SampleType type, const ArrayShape& shape)
    : m_path(std::move(path)), m_type(type), m_width(0), m_height(0), m_channels(1) {
    // Only the roles decide the sizes. With no Channel role, as for four letters, m_channels stays
    // 1. Sizes are clamped to the int32 range so they cannot wrap on narrowing.
    for (std::size_t i = 0; i < shape.dims.size() && i < shape.roles.size(); ++i) {
        const auto d = std::int32_t(std::min<std::int64_t>(shape.dims[i], std::numeric_limits<std::int32_t>::max()));
        if (shape.roles[i] == ArrayAxis::ImageRow) m_height = d;
        if (shape.roles[i] == ArrayAxis::ImageColumn) m_width = d;
        if (shape.roles[i] == ArrayAxis::Channel) m_channels = d;
    }
}

bool ArrayViews::Prepare(std::int32_t rows, std::int32_t columns, std::string& error) {
    // Integer types keep m_top at 1.0, and their conversion never uses it.
    if (m_type != SampleType::Float32 && m_type != SampleType::Float64) return true;
    double top = 0.0;
    RawView raw;
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            if (!ReadRaw(row, column, raw, error)) return false;
            for (std::int32_t y = 0; y < m_height; ++y)
                for (std::int32_t x = 0; x < m_width; ++x)
                    for (std::int32_t c = 0; c < m_channels; ++c) {
                        // The element index is computed in 64 bits, since the strides are int64,
                        // and is then scaled by the sample size to give a byte offset.
                        const unsigned char* at =
                            &raw.bytes[std::size_t(y * raw.strideY + x * raw.strideX + c * raw.strideC) *
                                       SampleSize(m_type)];
                        const double v = m_type == SampleType::Float32 ? double(Load<float>(at)) : Load<double>(at);
                        if (!std::isfinite(v)) {
                            error = m_path + " holds a sample that is " + (std::isnan(v) ? "NaN" : "infinite") +
                                    " (camera row " + std::to_string(row) + ", column " + std::to_string(column) +
                                    ", pixel " + std::to_string(x) + "," + std::to_string(y) + ")";
                            return false;
                        }
                        // top starts at 0, so negative samples never raise it.
                        top = std::max(top, v);
                    }
        }
    }
    // The floor of 1 keeps the 0..1 scale for floats that stay at or below 1: an array whose
    // largest sample is 0.5 maps 0.5 to 128, not to 255.
    m_top = top > 1.0 ? top : 1.0;
    return true;
}

bool ArrayViews::ReadView(std::int32_t row, std::int32_t column, RgbImage& view, std::string& error) const {
    RawView raw;
    if (!ReadRaw(row, column, raw, error)) return false;
    const std::size_t size = SampleSize(m_type);
    // Without a successful Prepare, m_top stays 1.0 and every float above 1 becomes 255. With
    // m_top = 4 the scale is 63.75, so v = 2 gives lround(127.5) = 128.
    const double scale = 255.0 / m_top;
    auto sample = [&](std::int64_t index) -> std::uint8_t {
        const unsigned char* at = &raw.bytes[std::size_t(index) * size];
        switch (m_type) {
        case SampleType::UInt8: return *at;
        case SampleType::UInt16: return RoundTo8Bits(Load<std::uint16_t>(at));
        case SampleType::Float32:
        case SampleType::Float64: {
            const double v = m_type == SampleType::Float32 ? double(Load<float>(at)) : Load<double>(at);
            if (!(v > 0.0)) return 0;  // NaN too, which Prepare refused
            return v >= m_top ? 255 : std::uint8_t(std::lround(v * scale));
        }
        }
        return 0;
    };
    view.width = m_width;
    view.height = m_height;
    view.pixels.resize(std::size_t(m_width) * std::size_t(m_height));
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            // This is the pixel's base offset; its channels follow at multiples of strideC.
            const std::int64_t at = y * raw.strideY + x * raw.strideX;
            Rgb8 p;
            // Grey is copied into all three colours. Three or four channels take the first three
            // as red, green and blue.
            if (m_channels == 1) {
                p.r = p.g = p.b = sample(at);
            } else {
                p = Rgb8{sample(at), sample(at + raw.strideC), sample(at + 2 * raw.strideC)};
            }
            // Alpha weighs each colour with rounding: r = 200 and a = 128 give (25600 + 127) / 255
            // = 100, a = 255 leaves the colour unchanged, and a = 0 gives black.
            if (m_channels == 4) {
                const unsigned a = sample(at + 3 * raw.strideC);
                p = Rgb8{std::uint8_t((p.r * a + 127) / 255), std::uint8_t((p.g * a + 127) / 255),
                         std::uint8_t((p.b * a + 127) / 255)};
            }
            // Pixels are stored row by row, m_width to a row.
            view.pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = p;
        }
    }
    return true;
}

std::string ArrayViews::SampleNote() const {
    std::string note;
    switch (m_type) {
    case SampleType::UInt8: note = "8-bit"; break;
    case SampleType::UInt16: note = "16-bit, rounded to 8 bits"; break;
    case SampleType::Float32:
    case SampleType::Float64:
        // m_top reflects Prepare, so this note names the real scale only after Prepare has run.
        note = m_top > 1.0 ? "floats, taken as 0.." + DoubleText(m_top) + " (their largest, above 1)"
                           : std::string("floats, taken as 0..1");
        break;
    }
    if (m_channels == 1) note += ", grey made RGB";
    if (m_channels == 4) note += ", the fourth channel weighing the colour";
    return note;
}

bool PlanArrayViews(const std::string& path, const ArrayShape& shape, std::shared_ptr<ArrayViews> array, ViewPlan& plan,
                    std::string& error) {
    // Indexed by RoleIndex. The channel count defaults to 1 for a 4-D array, which has no Channel
    // axis.
    std::int64_t size[5] = {0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < shape.dims.size(); ++i) size[RoleIndex(shape.roles[i])] = shape.dims[i];
    const std::int64_t rows = size[0], columns = size[1], height = size[2], width = size[3], channels = size[4];
    // Any camera or image size of zero or below counts as an empty array.
    if (rows < 1 || columns < 1 || height < 1 || width < 1) {
        error = path + " holds an empty array (" + ShapeText(shape.dims) + ")";
        return false;
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        error = path + ": its channels axis has " + std::to_string(channels) + " entries, not 1, 3 or 4 (" +
                ShapeText(shape.dims) + ")";
        return false;
    }
    // Width and height are capped at 2^20 (1048576) here, before the casts to 32 bits below.
    if (rows > kMaxCamerasPerSide || columns > kMaxCamerasPerSide || width > (1 << 20) || height > (1 << 20)) {
        error = path + ": " + std::to_string(columns) + " x " + std::to_string(rows) + " views of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels (" + ShapeText(shape.dims) +
                ") are more than a light field holds";
        return false;
    }
    plan.files = {path};
    plan.columns = std::int32_t(columns);
    plan.rows = std::int32_t(rows);
    plan.width = std::int32_t(width);
    plan.height = std::int32_t(height);
    plan.views.clear();
    // Views are pushed row by row, so the view index is row x columns + column, and plan.files
    // holds only the one array's path.
    for (std::int32_t row = 0; row < plan.rows; ++row)
        for (std::int32_t column = 0; column < plan.columns; ++column)
            plan.views.push_back(ViewSource{ViewSource::Kind::Array, 0, column, row});
    plan.array = std::move(array);
    return true;
}
