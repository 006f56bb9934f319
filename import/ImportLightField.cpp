#include "import/ImportLightField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include "import/FocusRange.h"
#include "import/ImageDecoding.h"
#include "import/LayoutPlanning.h"
#include "import/ViewExtraction.h"

namespace {

struct LayoutNaming {
    ImportLayout layout;
    const char* name;
};

const LayoutNaming kLayoutNames[] = {
    {ImportLayout::CameraArray, "camera-array"},
    {ImportLayout::Benchmark, "benchmark"},
    {ImportLayout::Grid, "grid"},
    {ImportLayout::Mosaic, "mosaic"},
    {ImportLayout::Lenslet, "lenslet"},
};

// The largest size of the same shape whose light field stays within the limit.
std::string SizeThatFits(std::int64_t width, std::int64_t height, std::int64_t cameras) {
    const double scale = std::sqrt(double(kMaxLightFieldSampleBytes) / (3.0 * double(width * height * cameras)));
    auto w = std::max<std::int64_t>(1, std::int64_t(width * scale));
    auto h = std::max<std::int64_t>(1, std::int64_t(height * scale));
    while (3 * w * h * cameras > kMaxLightFieldSampleBytes) {
        if (w * height > h * width)
            --w;
        else
            --h;
    }
    return std::to_string(w) + "x" + std::to_string(h);
}

// Decodes, cuts out, resamples and shears the views, each into its place
// in the file: camera column c of the plan is u = columns - 1 - c, since u
// runs from the rightmost camera; camera row r is v = r.
class ViewAssembler {
public:
    ViewAssembler(const ViewPlan& plan, const ImportOptions& options, double shear, ImportedLightField& result)
        : m_plan(plan), m_options(options), m_shear(shear), m_result(result) {}

    bool Run(std::string& error) {
        const bool oneImage = m_plan.files.size() == 1 && m_plan.views.size() > 1;
        if (oneImage && !DecodeImage(m_plan.files[0], m_shared, error)) return false;
        if (oneImage && !CheckSize(m_plan.files[0], m_shared, true, error)) return false;
        const unsigned threads = std::max(1u, std::min<unsigned>(m_options.threads, unsigned(m_plan.views.size())));
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < threads; ++i) workers.emplace_back([this, oneImage] { Work(oneImage); });
        Work(oneImage);
        for (std::thread& worker : workers) worker.join();
        if (m_failed) {
            error = m_error;
            return false;
        }
        return true;
    }

private:
    void Work(bool oneImage) {
        try {
            for (;;) {
                const std::size_t index = m_next++;
                if (index >= m_plan.views.size() || m_failed) return;
                if (m_options.cancelled && m_options.cancelled()) {
                    Fail("the import was cancelled");
                    return;
                }
                std::string error;
                if (!Place(index, oneImage, error)) {
                    Fail(error);
                    return;
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_done;
                if (m_options.progress) m_options.progress(m_done, int(m_plan.views.size()));
            }
        } catch (const std::bad_alloc&) {
            Fail("not enough memory to decode the views");
        }
    }

    void Fail(const std::string& error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failed) m_error = error;
        m_failed = true;
    }

    bool CheckSize(const std::string& path, const DecodedImage& image, bool whole, std::string& error) const {
        const std::int32_t width = whole ? image.width : m_plan.width;
        const std::int32_t height = whole ? image.height : m_plan.height;
        if (image.width < width || image.height < height ||
            (!whole && (image.width != width || image.height != height))) {
            error = path + " decoded as " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                    " pixels, not the " + std::to_string(width) + " x " + std::to_string(height) + " its header said";
            return false;
        }
        return true;
    }

    bool Place(std::size_t index, bool oneImage, std::string& error) {
        const ViewSource& source = m_plan.views[index];
        ViewImage view;
        if (oneImage) {
            view = ExtractView(m_shared, source, m_plan);
        } else {
            DecodedImage decoded;
            const std::string& path = m_plan.files[std::size_t(source.file)];
            if (!DecodeImage(path, decoded, error) || !CheckSize(path, decoded, false, error)) return false;
            view.width = decoded.width;
            view.height = decoded.height;
            view.pixels = std::move(decoded.pixels);
        }
        if (m_options.cropWidth > 0)
            view = CropView(view, m_options.cropX, m_options.cropY, m_options.cropWidth, m_options.cropHeight);
        const double sx = double(m_result.header.sCount) / double(view.width);
        const double sy = double(m_result.header.tCount) / double(view.height);
        view = ResizeView(view, m_result.header.sCount, m_result.header.tCount);

        const auto column = std::int32_t(index % std::size_t(m_plan.columns));
        const auto row = std::int32_t(index / std::size_t(m_plan.columns));
        if (m_shear != 0.0) {
            // Camera offsets from the grid's centre, in steps, x right, y up.
            // Adding o to every disparity moves a view's content against its
            // camera by o pixels per step.
            const double x = column - 0.5 * (m_plan.columns - 1);
            const double y = 0.5 * (m_plan.rows - 1) - row;
            view = ShiftView(view, -m_shear * x * sx, m_shear * y * sy);
        }
        const std::size_t u = std::size_t(m_plan.columns - 1 - column);
        const std::size_t v = std::size_t(row);
        const std::size_t pixels = view.pixels.size();
        std::copy(view.pixels.begin(), view.pixels.end(),
                  m_result.samples.begin() + std::ptrdiff_t((v * std::size_t(m_plan.columns) + u) * pixels));
        return true;
    }

    const ViewPlan& m_plan;
    const ImportOptions& m_options;
    double m_shear;
    ImportedLightField& m_result;
    DecodedImage m_shared;  // the one image of a mosaic or a lenslet image
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::string m_error;
    int m_done = 0;
};

}  // namespace

const char* LayoutName(ImportLayout layout) {
    for (const LayoutNaming& naming : kLayoutNames)
        if (naming.layout == layout) return naming.name;
    return "detected";
}

std::optional<ImportLayout> LayoutOfName(const std::string& name) {
    for (const LayoutNaming& naming : kLayoutNames)
        if (name == naming.name) return naming.layout;
    return std::nullopt;
}

bool IsImportablePath(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored) || HasImageExtension(path);
}

bool ImportLightField(const std::string& path, const ImportOptions& options, ImportedLightField& result,
                      std::string& error) {
    ViewPlan plan;
    if (!PlanLayout(path, options, plan, error)) return false;
    const std::string& first = plan.files[0];

    // The views' size as written: cropped, then resampled.
    std::int32_t width = plan.width, height = plan.height;
    if (options.cropWidth > 0) {
        if (options.cropX < 0 || options.cropY < 0 || options.cropHeight <= 0 ||
            std::int64_t(options.cropX) + options.cropWidth > plan.width ||
            std::int64_t(options.cropY) + options.cropHeight > plan.height) {
            error = "the crop " + std::to_string(options.cropX) + "," + std::to_string(options.cropY) + "," +
                    std::to_string(options.cropWidth) + "," + std::to_string(options.cropHeight) +
                    " does not fit the views of " + first + ", " + std::to_string(plan.width) + " x " +
                    std::to_string(plan.height) + " pixels";
            return false;
        }
        width = options.cropWidth;
        height = options.cropHeight;
    }
    const std::int32_t foundWidth = width;
    const std::int32_t foundHeight = height;
    if (options.width > 0) {
        width = options.width;
        height = options.height;
    }

    // Refuse a light field too large to load before decoding anything.
    const std::int64_t cameras = std::int64_t(plan.columns) * plan.rows;
    const std::int64_t bytes = 3 * std::int64_t(width) * height * cameras;
    if (bytes > kMaxLightFieldSampleBytes) {
        error = path + ": " + std::to_string(plan.columns) + " x " + std::to_string(plan.rows) + " views of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels make " + std::to_string(bytes) +
                " sample bytes, more than a light field holds (" + std::to_string(kMaxLightFieldSampleBytes) +
                "); --size " + SizeThatFits(width, height, cameras) + " would fit";
        return false;
    }

    // The focus range.
    const double scale = double(width) / double(foundWidth);
    const double aspect = (double(height) / double(foundHeight)) / scale;
    ImportSummary& summary = result.summary;
    std::optional<DisparityRange> range = options.disparity;
    std::string source = "--disparity";
    if (!range && plan.disparity) {
        range = plan.disparity;
        source = plan.disparitySource;
    }
    FocusPlan focus = DefaultFocus();
    if (range) {
        focus = PlanFocus(*range, options.shear, scale);
        summary.focusSource = source;
    } else if (plan.headerFloats) {
        summary.focusSource = "mirelo-pack.json";
    } else {
        focus.focusNear *= scale;
        focus.focusFar *= scale;
        summary.focusSource = "none known (the default)";
    }
    result.header = PackedHeader(width, height, plan.columns, plan.rows, focus, aspect);
    if (!range && plan.headerFloats) {
        SetHeaderFloats(result.header, *plan.headerFloats);
        const LightFieldHeader& h = result.header;
        focus.focusNear = 2.0 * h.refocusNumerator * h.apertureScale / (double(h.refocusDivisor) * h.focusScale);
        focus.focusFar = focus.focusNear / 4.0;
    }

    summary.layout = LayoutName(plan.layout);
    summary.columns = plan.columns;
    summary.rows = plan.rows;
    summary.width = width;
    summary.height = height;
    summary.disparity = range;
    summary.shear = focus.shear;
    summary.focusNear = focus.focusNear;
    summary.focusFar = focus.focusFar;
    summary.note = focus.note;

    try {
        result.samples.assign(std::size_t(LightFieldSampleCount(result.header)), Rgb8{0, 0, 0});
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the " + std::to_string(bytes) + " sample bytes of " + path;
        return false;
    }
    ViewAssembler assembler(plan, options, focus.shear, result);
    if (!assembler.Run(error)) {
        result.samples.clear();
        result.samples.shrink_to_fit();
        return false;
    }
    return true;
}
