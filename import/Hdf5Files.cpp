/*
 * Plans the import of a light field stored in an HDF5 file, given either a path or bytes in
 * memory. Both entry points check the input, open it and hand the handle to PlanOpenFile.
 * PlanOpenFile picks the dataset (the named one, LF, or the first 4-D or 5-D numeric one a link
 * visit finds) and checks its chunks, sample type and size. It then recognises the known layouts
 * from names, attributes and shape, assigns the axis roles and reads any ground truth into the
 * plan's disparity range. The open file and dataset move into an Hdf5Views, whose ReadRaw reads
 * one camera's view as a hyperslab each time it is asked.
 */
#include "import/Hdf5Files.h"

#include <hdf5.h>
#include <hdf5_hl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>

#include "import/ArrayViews.h"
#include "import/GroundTruthRange.h"

namespace {

// An HDF5 identifier, closed with its own call when it goes.
class Handle {
public:
    Handle() = default;
    Handle(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Move assignment swaps, so the identifier this handle held is closed when other is destroyed,
    // not at once.
    Handle& operator=(Handle&& other) noexcept {
        std::swap(m_id, other.m_id);
        std::swap(m_close, other.m_close);
        return *this;
    }
    // The moved-from handle gets -1, so its destructor closes nothing.
    Handle(Handle&& other) noexcept : m_id(std::exchange(other.m_id, -1)), m_close(other.m_close) {}
    ~Handle() {
        // Negative identifiers, which the library returns on failure and the default handle holds,
        // are never closed.
        if (m_id >= 0) m_close(m_id);
    }
    explicit operator bool() const { return m_id >= 0; }
    hid_t Get() const { return m_id; }

private:
    hid_t m_id = -1;
    herr_t (*m_close)(hid_t) = nullptr;
};

// The library prints its error stack on every failed call, which here is
// often an answer (is there such a dataset?): each thread's stack is silenced.
void QuietErrors() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

// Returns the sizes of dataset's dataspace, each clamped to the int64 range. The result is empty
// when the space, rank or extents cannot be read, and callers see that as a rank of 0.
std::vector<std::int64_t> DimsOf(hid_t dataset) {
    Handle space(H5Dget_space(dataset), H5Sclose);
    if (!space) return {};
    const int rank = H5Sget_simple_extent_ndims(space.Get());
    if (rank < 0 || rank > H5S_MAX_RANK) return {};
    // One slot more than the rank keeps data() pointing at storage even for a rank-0 scalar space.
    std::vector<hsize_t> dims(std::size_t(rank) + 1);
    if (H5Sget_simple_extent_dims(space.Get(), dims.data(), nullptr) < 0) return {};
    std::vector<std::int64_t> result;
    for (int i = 0; i < rank; ++i)
        result.push_back(
            std::int64_t(std::min<hsize_t>(dims[std::size_t(i)], hsize_t(std::numeric_limits<std::int64_t>::max()))));
    return result;
}

// The element type to read a dataset's samples as, or false with what it holds.
bool SampleTypeOf(hid_t dataset, SampleType& type, std::string& held) {
    Handle file(H5Dget_type(dataset), H5Tclose);
    if (!file) {
        held = "samples of a type that cannot be read";
        return false;
    }
    const H5T_class_t kind = H5Tget_class(file.Get());
    const std::size_t size = H5Tget_size(file.Get());
    // Only unsigned 8- and 16-bit integers are read. A signed 16-bit dataset, for example, is
    // reported as "signed 16-bit integers".
    if (kind == H5T_INTEGER) {
        const bool unsignedSamples = H5Tget_sign(file.Get()) == H5T_SGN_NONE;
        if (unsignedSamples && size == 1) type = SampleType::UInt8;
        if (unsignedSamples && size == 2) type = SampleType::UInt16;
        if (unsignedSamples && size <= 2) return true;
        held = std::string(unsignedSamples ? "unsigned" : "signed") + " " + std::to_string(8 * size) + "-bit integers";
        return false;
    }
    // Floats of up to 4 bytes are read as Float32 and 8-byte ones as Float64; the library converts
    // them on reading.
    if (kind == H5T_FLOAT && size <= 8) {
        type = size <= 4 ? SampleType::Float32 : SampleType::Float64;
        return true;
    }
    held = "no numbers the importer reads";
    return false;
}

// The in-memory type that H5Dread converts samples into, one for each SampleType.
hid_t NativeType(SampleType type) {
    switch (type) {
    case SampleType::UInt8: return H5T_NATIVE_UINT8;
    case SampleType::UInt16: return H5T_NATIVE_UINT16;
    case SampleType::Float32: return H5T_NATIVE_FLOAT;
    case SampleType::Float64: return H5T_NATIVE_DOUBLE;
    }
    return H5T_NATIVE_UINT8;
}

// Looser than SampleTypeOf: it accepts any integer or float of 1 to 8 bytes. It is used to find
// candidate arrays and ground truth, which is read converted to float.
bool IsNumeric(hid_t dataset) {
    Handle type(H5Dget_type(dataset), H5Tclose);
    if (!type) return false;
    const H5T_class_t kind = H5Tget_class(type.Get());
    const std::size_t size = H5Tget_size(type.Get());
    return (kind == H5T_INTEGER || kind == H5T_FLOAT) && size >= 1 && size <= 8;
}

Handle OpenDataset(hid_t file, const std::string& name) {
    // Each step of the path must exist before the dataset is opened.
    if (H5LTpath_valid(file, name.c_str(), 1) <= 0) return Handle();
    // Returns an empty Handle when the path does not resolve, so callers test the result with
    // operator bool.
    return Handle(H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose);
}

// The most bytes one chunk of a dataset may take: the library holds a
// chunk whole to read from it, whatever little of it is asked for.
constexpr std::uint64_t kMaxChunkBytes = 64ull << 20;

// Whether dataset is stored whole or in chunks of at most kMaxChunkBytes.
bool ChunksFit(hid_t dataset) {
    // A dataset whose creation properties cannot be read is refused. Contiguous and compact
    // layouts pass at once.
    Handle creation(H5Dget_create_plist(dataset), H5Pclose);
    if (!creation) return false;
    if (H5Pget_layout(creation.Get()) != H5D_CHUNKED) return true;
    Handle type(H5Dget_type(dataset), H5Tclose);
    // Sized to the largest rank, which is also the limit passed to H5Pget_chunk, so the call
    // cannot write past the vector.
    std::vector<hsize_t> dims(H5S_MAX_RANK, 0);
    const int rank = H5Pget_chunk(creation.Get(), H5S_MAX_RANK, dims.data());
    if (!type || rank < 1) return false;
    // The byte count is multiplied by each chunk dimension and checked after every step. Each
    // factor is at most 64 MB and so is the running product before it, so the product cannot
    // overflow. For example, 1 x 1 x 512 x 512 x 3 one-byte samples take 786432 bytes and pass.
    std::uint64_t bytes = std::max<std::size_t>(1, H5Tget_size(type.Get()));
    for (int i = 0; i < rank; ++i) {
        if (dims[std::size_t(i)] == 0 || dims[std::size_t(i)] > kMaxChunkBytes) return false;
        bytes *= dims[std::size_t(i)];
        if (bytes > kMaxChunkBytes) return false;
    }
    return true;
}

// The first 4-D or 5-D dataset of numbers, in name order, depth first.
struct FirstArray {
    // The link's path relative to the group the visit started from; empty until a dataset matches.
    std::string name;
};

// Callback for H5Lvisit. Links that are not datasets fail to open and are passed over by returning
// 0. Returning 1 on the first 4-D or 5-D numeric dataset stops the visit.
herr_t VisitLink(hid_t group, const char* name, const H5L_info_t*, void* data) {
    Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
    if (!dataset) return 0;
    const std::size_t rank = DimsOf(dataset.Get()).size();
    if ((rank != 4 && rank != 5) || !IsNumeric(dataset.Get())) return 0;
    static_cast<FirstArray*>(data)->name = name;
    return 1;
}

// A scalar attribute of object, or nothing.
bool ReadNumberAttribute(hid_t object, const char* name, double& value) {
    // The attribute's existence is checked first, so a missing attribute gives a plain false. The
    // value must be a single integer or float; it is read converted to double and must be finite.
    if (H5Aexists(object, name) <= 0) return false;
    Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    if (!attribute) return false;
    Handle space(H5Aget_space(attribute.Get()), H5Sclose);
    if (!space || H5Sget_simple_extent_npoints(space.Get()) != 1) return false;
    Handle type(H5Aget_type(attribute.Get()), H5Tclose);
    if (!type) return false;
    const H5T_class_t kind = H5Tget_class(type.Get());
    if (kind != H5T_INTEGER && kind != H5T_FLOAT) return false;
    return H5Aread(attribute.Get(), H5T_NATIVE_DOUBLE, &value) >= 0 && std::isfinite(value);
}

// The samples of one image of a ground-truth dataset: the whole of a 2-D
// one, the central camera's of a 4-D one (camera row, column, y, x).
bool ReadGroundTruth(hid_t file, const std::string& name, std::vector<float>& values) {
    Handle dataset = OpenDataset(file, name);
    if (!dataset || !IsNumeric(dataset.Get()) || !ChunksFit(dataset.Get())) return false;
    const std::vector<std::int64_t> dims = DimsOf(dataset.Get());
    if (dims.size() != 2 && dims.size() != 4) return false;
    const std::size_t rank = dims.size();
    const std::int64_t height = dims[rank - 2], width = dims[rank - 1];
    constexpr std::int64_t kMaxSamples = 16 << 20;  // 64 MB of floats
    // The division checks height times width against 16 Mi samples without multiplying. For
    // example, 512 x 512 passes, while 8192 x 4096 fails because the limit divided by 4096 is
    // 4096.
    if (height < 1 || width < 1 || height > kMaxSamples / width) return false;
    std::vector<hsize_t> start(rank, 0), count(rank, 1);
    if (rank == 4) {
        if (dims[0] < 1 || dims[1] < 1) return false;
        // For a 4-D map the central camera is read: with 9 x 9 cameras, start is (4, 4, 0, 0).
        start[0] = hsize_t(dims[0] / 2);
        start[1] = hsize_t(dims[1] / 2);
    }
    count[rank - 2] = hsize_t(height);
    count[rank - 1] = hsize_t(width);
    Handle space(H5Dget_space(dataset.Get()), H5Sclose);
    const hsize_t elements = hsize_t(height * width);
    // A flat memory space of height x width floats receives the selected block in row-major order.
    Handle memory(H5Screate_simple(1, &elements, nullptr), H5Sclose);
    if (!space || !memory ||
        H5Sselect_hyperslab(space.Get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0)
        return false;
    values.resize(std::size_t(elements));
    return H5Dread(dataset.Get(), H5T_NATIVE_FLOAT, memory.Get(), space.Get(), H5P_DEFAULT, values.data()) >= 0;
}

// Keeps the file and dataset open for the life of the object, so that each ReadRaw call only
// selects and reads one camera's samples.
class Hdf5Views : public ArrayViews {
public:
    Hdf5Views(const std::string& path, SampleType type, const ArrayShape& shape, Handle file, Handle dataset)
        : ArrayViews(path, type, shape),
          m_type(type),
          m_shape(shape),
          m_file(std::move(file)),
          m_dataset(std::move(dataset)) {}

protected:
    bool ReadRaw(std::int32_t row, std::int32_t column, RawView& raw, std::string& error) const override {
        // Errors are silenced again here because the setting applies to the calling thread.
        QuietErrors();
        const std::size_t rank = m_shape.dims.size();
        std::vector<hsize_t> start(rank, 0), count(rank, 1);
        // The samples come in the file's order of the axes left.
        std::int64_t stride = 1, elements = 1;
        // strideC stays 0 when every axis that is kept is an image row or column.
        raw.strideC = 0;
        // Axes are walked from last to first. The innermost kept axis gets stride 1, and each
        // outer one gets the product of the sizes inside it. Camera axes are fixed at row or
        // column with a count of 1 and take no stride. For example, roles (row, column, y, x, c)
        // with sizes 512, 512 and 3 give strideC 1, strideX 3 and strideY 1536.
        for (std::size_t i = rank; i-- > 0;) {
            const ArrayAxis role = m_shape.roles[i];
            if (role == ArrayAxis::CameraRow || role == ArrayAxis::CameraColumn) {
                start[i] = hsize_t(role == ArrayAxis::CameraRow ? row : column);
                continue;
            }
            count[i] = hsize_t(m_shape.dims[i]);
            (role == ArrayAxis::ImageRow      ? raw.strideY
             : role == ArrayAxis::ImageColumn ? raw.strideX
                                              : raw.strideC) = stride;
            stride *= m_shape.dims[i];
            elements *= m_shape.dims[i];
        }
        // One buffer holds the whole view: the element count times the bytes of one m_type sample.
        raw.bytes.resize(std::size_t(elements) * SampleSize(m_type));
        const hsize_t memoryCount = hsize_t(elements);
        Handle space(H5Dget_space(m_dataset.Get()), H5Sclose);
        Handle memory(H5Screate_simple(1, &memoryCount, nullptr), H5Sclose);
        if (!space || !memory ||
            H5Sselect_hyperslab(space.Get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0 ||
            H5Dread(m_dataset.Get(), NativeType(m_type), memory.Get(), space.Get(), H5P_DEFAULT, raw.bytes.data()) <
                0) {
            error = "cannot read the view of camera row " + std::to_string(row) + ", column " + std::to_string(column) +
                    " from " + Path() + ": the file is damaged or cut short";
            return false;
        }
        return true;
    }

private:
    SampleType m_type;
    ArrayShape m_shape;
    // Declared before m_dataset, so on destruction the dataset closes first and the file after it.
    Handle m_file;
    Handle m_dataset;
};

// The first bytes of path, for its MATLAB header.
std::string Prefix(const std::string& path, std::size_t count) {
    // Reads up to count bytes. A short or unreadable file gives fewer, possibly none, and the
    // caller's prefix comparison then does not match.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], std::streamsize(count));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// Case-insensitive, so "LF.MAT" counts; names shorter than four characters never do.
bool EndsWithMat(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mat";
}

// The axis roles of the known layouts in HDF5 order: camera row, camera column, image row, image
// column, channel.
const ArrayAxis kViewsFirst[] = {ArrayAxis::CameraRow, ArrayAxis::CameraColumn, ArrayAxis::ImageRow,
                                 ArrayAxis::ImageColumn, ArrayAxis::Channel};

bool HasDataset(hid_t file, const char* name) {
    QuietErrors();
    return bool(OpenDataset(file, name));
}

// Plans the views of an open file, named path in messages; a .mat's axes
// are named in MATLAB's order.
bool PlanOpenFile(Handle file, const std::string& path, bool mat, const ImportOptions& options, ViewPlan& plan,
                  std::string& error) {
    // The dataset: named, LF, or the first of 4 or 5 dimensions.
    std::string name = options.dataset;
    // LF is tried before any search, so a file that holds LF alongside other arrays takes LF
    // unless --dataset names another.
    if (name.empty()) name = HasDataset(file.Get(), "LF") ? "LF" : "";
    if (name.empty()) {
        FirstArray first;
        // A failed visit that has already named a dataset still uses it; only a failure with no
        // match is reported as damage.
        if (H5Lvisit(file.Get(), H5_INDEX_NAME, H5_ITER_INC, VisitLink, &first) < 0 && first.name.empty()) {
            error = "cannot read the contents of " + path + ": it is damaged or cut short";
            return false;
        }
        if (first.name.empty()) {
            error = path + " holds no 4-D or 5-D dataset of numbers; --dataset NAME names the light field's";
            return false;
        }
        name = first.name;
    }
    Handle dataset = OpenDataset(file.Get(), name);
    if (!dataset) {
        error = path + " has no dataset " + name;
        return false;
    }
    ArrayShape shape;
    shape.dims = DimsOf(dataset.Get());
    const std::string what = path + ": dataset " + name;
    if (!ChunksFit(dataset.Get())) {
        error = what + " is stored in chunks of more than 64 MB (or its chunks cannot be read)";
        return false;
    }
    SampleType type = SampleType::UInt8;
    std::string held;
    if (!SampleTypeOf(dataset.Get(), type, held)) {
        error = what + " holds " + held + "; the importer reads 8- and 16-bit unsigned integers and floats";
        return false;
    }
    std::int64_t bytes = std::int64_t(SampleSize(type));
    // Before each multiplication, the running byte count is checked against the int64 limit. A
    // zero dimension skips the check and makes the total 0.
    for (std::int64_t d : shape.dims) {
        if (d != 0 && bytes > std::numeric_limits<std::int64_t>::max() / d) {
            error = what + "'s dimensions (" + ShapeText(shape.dims) + ") overflow";
            return false;
        }
        bytes *= d;
    }
    const std::size_t rank = shape.dims.size();

    // The known layouts, then the axes from --axes or the sizes.
    hid_t root = file.Get();
    double dH = 0, focalLength = 0, shift = 0;
    // An hci file is an LF of rank 5 with all three attributes, found together either on the root
    // group or on the dataset.
    const bool hci = name == "LF" && rank == 5 &&
                     ((ReadNumberAttribute(root, "dH", dH) && ReadNumberAttribute(root, "focalLength", focalLength) &&
                       ReadNumberAttribute(root, "shift", shift)) ||
                      (ReadNumberAttribute(dataset.Get(), "dH", dH) &&
                       ReadNumberAttribute(dataset.Get(), "focalLength", focalLength) &&
                       ReadNumberAttribute(dataset.Get(), "shift", shift)));
    // A toolbox file is a .mat whose rank-5 LF has 3 or 4 entries on its first HDF5 axis, the
    // channel axis after reversal.
    const bool toolbox = !hci && mat && name == "LF" && rank == 5 && (shape.dims[0] == 3 || shape.dims[0] == 4);
    const bool lowres = HasDataset(root, "disp_lowres"), highres = HasDataset(root, "disp_highres");
    // A benchmark file is a non-.mat LF of rank 5 that either has a disparity map beside it or has
    // exactly the shape 9 x 9 x 512 x 512 x 3.
    const bool benchmark = !hci && !mat && name == "LF" && rank == 5 &&
                           (lowres || highres || shape.dims == std::vector<std::int64_t>{9, 9, 512, 512, 3});
    plan.layout = hci         ? ImportLayout::HciH5
                  : toolbox   ? ImportLayout::ToolboxMat
                  : benchmark ? ImportLayout::BenchmarkH5
                              : ImportLayout::Hdf5;
    std::string why;
    // The known layouts take fixed roles only when --axes is empty. Given --axes, they go through
    // InferAxes like any other file.
    if ((hci || benchmark || toolbox) && options.axes.empty()) {
        shape.roles.assign(kViewsFirst, kViewsFirst + 5);
        // MATLAB writes its column-major LF(t, s, v, u, c) as HDF5's (c, u, v, s, t).
        if (toolbox) std::reverse(shape.roles.begin(), shape.roles.end());
    } else {
        // A MATLAB file's axes are named in MATLAB's order, the reverse of HDF5's.
        ArrayShape named = shape;
        // The sizes are reversed so that --axes letters follow the .mat's own order. The inferred
        // roles are reversed back to HDF5's order below.
        if (mat) std::reverse(named.dims.begin(), named.dims.end());
        if (!InferAxes(named, options.axes, why)) {
            error = what + (mat ? " (in MATLAB's order of axes) " : " ") + why;
            error +=
                why.find("could not tell") != std::string::npos ? ": give them with --axes, e.g. --axes vuyxc" : "";
            // Set only when the message starts with --axes, that is, when the option itself was
            // refused.
            plan.optionAtFault = why.compare(0, 6, "--axes") == 0;
            return false;
        }
        shape.roles = named.roles;
        if (mat) std::reverse(shape.roles.begin(), shape.roles.end());
    }

    // The ground truth, where the file has it, gives the disparity range.
    std::vector<float> truth;
    // GT_DEPTH holds depths, and each finite positive depth z becomes the disparity dH *
    // focalLength / z - shift. For example, dH 1, focalLength 2, shift 0.5 and z 4 give 0.
    if (hci && ReadGroundTruth(root, "GT_DEPTH", truth)) {
        std::vector<float> disparities;
        for (float depth : truth)
            if (std::isfinite(depth) && depth > 0.0f) disparities.push_back(float(dH * focalLength / depth - shift));
        plan.disparity = GroundTruthRange(disparities);
        plan.disparitySource = "the ground truth (GT_DEPTH)";
    } else if (benchmark && ReadGroundTruth(root, lowres ? "disp_lowres" : "disp_highres", truth)) {
        plan.disparity = GroundTruthRange(truth);
        plan.disparitySource = std::string("the ground truth (") + (lowres ? "disp_lowres" : "disp_highres") + ")";
    }
    // A source is kept only together with a range, so a failed or empty ground truth leaves no
    // source behind.
    if (!plan.disparity) plan.disparitySource.clear();

    // The file and dataset handles move into the views, so both stay open after this function
    // returns.
    auto views = std::make_shared<Hdf5Views>(path, type, shape, std::move(file), std::move(dataset));
    return PlanArrayViews(path, shape, views, plan, error);
}

bool RefuseOldMatlab(const std::string& path, const std::string& header, std::string& error) {
    // Returning true lets the file through. Only a header starting with this text, as older .mat
    // files have, is refused.
    if (header.compare(0, 10, "MATLAB 5.0") != 0) return true;
    error = path +
            " is a MATLAB file of version 7 or older, which is not HDF5: save it again in MATLAB with "
            "save(FILE, 'LF', '-v7.3')";
    return false;
}

}  // namespace

bool PlanHdf5File(const std::string& path, const ImportOptions& options, ViewPlan& plan, std::string& error) {
    QuietErrors();
    const bool mat = EndsWithMat(path);
    // A .mat is checked for the older format first, so the message explains how to save it again
    // instead of reporting a generic HDF5 failure.
    if (mat && !RefuseOldMatlab(path, Prefix(path, 128), error)) return false;
    // H5Fis_hdf5 finds the HDF5 signature even after a user block, as in a .mat file, before
    // anything is opened.
    if (H5Fis_hdf5(path.c_str()) <= 0) {
        error = path + " is no HDF5 file" + std::string(mat ? " (nor a MATLAB v7.3 file)" : "") +
                " that can be read: of another format, damaged or cut short";
        return false;
    }
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file) {
        error = "cannot open " + path + " as HDF5: it is damaged or cut short";
        return false;
    }
    return PlanOpenFile(std::move(file), path, mat, options, plan, error);
}

bool PlanHdf5Image(const void* bytes, std::size_t size, const std::string& name, const ImportOptions& options,
                   ViewPlan& plan, std::string& error) {
    QuietErrors();
    const bool mat = EndsWithMat(name);
    if (mat &&
        !RefuseOldMatlab(name, std::string(static_cast<const char*>(bytes), std::min<std::size_t>(size, 128)), error))
        return false;
    // The core driver opens a copy of the bytes, kept in the file access
    // list; H5LTopen_file_image would do the same but loses memory when the
    // open fails.
    Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    Handle file;
    // The core driver grows its memory in steps of 1 MB and, with a backing store of 0, never
    // writes to disk. H5Pset_file_image copies the bytes, and the const_cast only meets its
    // signature.
    if (access && H5Pset_fapl_core(access.Get(), 1 << 20, 0) >= 0 &&
        H5Pset_file_image(access.Get(), const_cast<void*>(bytes), size) >= 0)
        file = Handle(H5Fopen(name.c_str(), H5F_ACC_RDONLY, access.Get()), H5Fclose);
    if (!file) {
        error = "cannot open " + name + " as HDF5: it is damaged or cut short";
        return false;
    }
    return PlanOpenFile(std::move(file), name, mat, options, plan, error);
}
