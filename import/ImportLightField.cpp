#include "import/ImportLightField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <malloc.h>

#include "analysis/DisparityEstimate.h"
#include "analysis/FocusRange.h"
#include "analysis/VisibleRange.h"
#include "import/ArrayViews.h"
#include "import/FocusChoice.h"
#include "import/ImageDecoding.h"
#include "import/LayoutPlanning.h"
#include "import/ViewExtraction.h"
#include "import/ViewResampling.h"
#include "lightfield/FocusModel.h"
#include "lightfield/ScatteredLightFieldWriter.h"

namespace {

// Views placed before the shear is known, beyond those of the sweep, wait
// for it in at most this many bytes beside the samples: room for the
// workers to go on decoding through most of the estimate, well within what
// a pack may take beyond its output.
constexpr std::size_t kMaxUnshearedBytes = std::size_t(64) << 20;

// Gives the memory freed so far back to the system. The allocator keeps
// what a thread frees for its next allocation, so a phase's idle buffers
// (each decoder's image, several MB) would still count in the program's
// footprint beside the next phase's.
void ReturnFreedMemory() { malloc_trim(0); }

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
// runs from the rightmost camera; camera row r is v = r. The views go in
// any order, on every thread the options allow. With an output, each view
// is written to it as soon as it is final, on the thread that made it.
class ViewAssembler {
public:
    ViewAssembler(const ViewPlan& plan, const ImportOptions& options, std::int32_t width, std::int32_t height,
                  Rgb8* samples, ScatteredLightFieldWriter* output)
        : m_plan(plan), m_options(options), m_width(width), m_height(height), m_samples(samples), m_output(output) {
        const std::int32_t foundWidth = options.cropWidth > 0 ? options.cropWidth : plan.width;
        const std::int32_t foundHeight = options.cropWidth > 0 ? options.cropHeight : plan.height;
        m_scaleX = double(width) / double(foundWidth);
        m_scaleY = double(height) / double(foundHeight);
    }

    // Decodes the one image of a mosaic or a lenslet image; scans an
    // array of floats for its scale.
    bool Prepare(std::string& error) {
        if (m_plan.array) return m_plan.array->Prepare(m_plan.rows, m_plan.columns, error);
        m_oneImage = m_plan.files.size() == 1 && m_plan.views.size() > 1;
        if (!m_oneImage) return true;
        return DecodeImage(m_plan.files[0], m_shared, error) && CheckSize(m_plan.files[0], m_shared, true, error);
    }

    // Gives the shear once the sweep's views are placed: the range estimated
    // from them and the focus planned on it. False with a message.
    using ShearDecision = std::function<bool(const SweepInput& sweep, double& shear, std::string& error)>;

    // Places every view of the plan, sheared by shear, on the workers.
    bool PlaceAll(double shear, std::string& error) { return Run({}, shear, nullptr, error); }

    // Places every view of the plan, sheared by what decide gives: the views
    // of swept (indices into the plan's views) first, each with a reduced
    // grey copy for the sweep. The worker that places the last of them then
    // runs decide, while the others go on with the rest of the views,
    // unsheared until the shear is known; then every view placed unsheared
    // is sheared, first of all. So no core waits for the estimate.
    bool PlaceAll(const std::vector<std::size_t>& swept, const ShearDecision& decide, std::string& error) {
        return Run(swept, 0.0, &decide, error);
    }

private:
    // A camera's offset from the grid's centre, in steps, x right, y up.
    struct CameraOffset {
        double x, y;
    };

    CameraOffset OffsetOf(std::size_t index) const {
        const auto column = std::int32_t(index % std::size_t(m_plan.columns));
        const auto row = std::int32_t(index / std::size_t(m_plan.columns));
        return CameraOffset{column - 0.5 * (m_plan.columns - 1), 0.5 * (m_plan.rows - 1) - row};
    }

    // Where the view of the plan's index starts among the samples.
    std::size_t Offset(std::size_t index) const {
        const std::size_t column = index % std::size_t(m_plan.columns);
        const std::size_t row = index / std::size_t(m_plan.columns);
        const std::size_t u = std::size_t(m_plan.columns) - 1 - column;
        return (row * std::size_t(m_plan.columns) + u) * std::size_t(m_width) * std::size_t(m_height);
    }

    // A worker's images, kept from view to view: fresh ones for every view
    // would fault in their pages every time.
    struct Scratch {
        DecodedImage decoded;
        RgbImage view;
        std::vector<Rgb8> placed;  // a final view on its way to the output, without the samples
    };

    // A view placed unsheared, waiting for the shear: in its place among the
    // samples, or without them in pixels.
    struct Unsheared {
        std::size_t index = 0;  // into the plan's views
        RgbImage pixels;
    };

    // What a worker does next.
    struct Job {
        enum class Kind { Place, PlaceUnsheared, ShearPlaced, Done } kind = Kind::Done;
        std::size_t position = 0;  // Place, PlaceUnsheared: into m_order
        double shear = 0.0;        // Place, ShearPlaced
        Unsheared unsheared;       // ShearPlaced
    };

    std::size_t ViewSamples() const { return std::size_t(m_width) * std::size_t(m_height); }

    // Where the view of the plan's index goes: its place among the samples,
    // or without them, the worker's own view, written out from there.
    Rgb8* Target(std::size_t index, Scratch& scratch) const {
        if (m_samples != nullptr) return &m_samples[Offset(index)];
        scratch.placed.resize(ViewSamples());
        return scratch.placed.data();
    }

    // Writes the view of the plan's index, final, to the output: from its
    // place among the samples, or else handed over in view, which comes back
    // as room for another.
    bool Deliver(std::size_t index, const Rgb8* view, std::string& error) {
        return m_output == nullptr || m_output->WriteSamplesAt(Offset(index), view, ViewSamples(), error);
    }
    bool Deliver(std::size_t index, std::vector<Rgb8>& view, std::string& error) {
        return m_output == nullptr || m_output->HandSamplesAt(Offset(index), view, error);
    }

    // Runs the workers over the views, swept first, until all are placed
    // and sheared; the first failure, a cancellation or a lack of memory
    // stops them all. Without decide, shear is known from the start.
    bool Run(const std::vector<std::size_t>& swept, double shear, const ShearDecision* decide, std::string& error) {
        m_order = swept;
        for (std::size_t i = 0, next = 0; i < m_plan.views.size(); ++i) {
            if (next < swept.size() && swept[next] == i)
                ++next;
            else
                m_order.push_back(i);
        }
        m_sweptCount = swept.size();
        m_decide = decide;
        m_shearKnown = decide == nullptr || swept.empty();
        m_shear = shear;
        if (!m_shearKnown) {
            m_reduction = SweepReduction(m_width, m_height);
            m_sweep.width = m_width / m_reduction;
            m_sweep.height = m_height / m_reduction;
            m_sweep.scaleX = m_scaleX / m_reduction;
            m_sweep.scaleY = m_scaleY / m_reduction;
            m_sweep.views.assign(swept.size(), SweepView{});
        }
        const unsigned threads = std::max(1u, std::min<unsigned>(m_options.threads, unsigned(m_order.size())));
        auto work = [&] {
            Scratch scratch;
            for (Job job; (job = NextJob()).kind != Job::Kind::Done;) {
                if (m_options.cancelled && m_options.cancelled()) return Fail("the import was cancelled");
                const std::size_t index =
                    job.kind == Job::Kind::ShearPlaced ? job.unsheared.index : m_order[job.position];
                std::string why;
                bool done = false;
                try {
                    done = Do(job, scratch, why);
                } catch (const std::bad_alloc&) {
                    why = "not enough memory to decode " + FileOf(index);
                }
                if (!done) return Fail(why);
            }
        };
        // Workers that cannot start leave their share to the rest.
        std::vector<std::thread> workers;
        try {
            for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
        } catch (const std::exception&) {
        }
        work();
        for (std::thread& worker : workers) worker.join();
        m_sweep = SweepInput();
        // What decide threw (out of memory) is the caller's, as if it had run there.
        if (m_thrown) std::rethrow_exception(m_thrown);
        if (m_failed) error = m_error;
        return !m_failed;
    }

    // The next job, waiting while there is none yet: views unsheared are
    // sheared as soon as the shear is known, and views wait for it once
    // kMaxUnshearedBytes of them are held beside the samples.
    Job NextJob() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            Job job;
            if (m_failed) return job;
            if (m_shearKnown && !m_unsheared.empty()) {
                job.kind = Job::Kind::ShearPlaced;
                job.shear = m_shear;
                job.unsheared = std::move(m_unsheared.back());
                m_unsheared.pop_back();
                return job;
            }
            if (m_next < m_order.size()) {
                job.position = m_next;
                const bool swept = m_next < m_sweptCount;
                if (m_shearKnown || swept) {
                    job.kind = swept ? Job::Kind::PlaceUnsheared : Job::Kind::Place;
                    job.shear = m_shear;
                    ++m_next;
                    return job;
                }
                if (m_samples != nullptr || m_unshearedBytes + 3 * ViewSamples() <= kMaxUnshearedBytes) {
                    if (m_samples == nullptr) m_unshearedBytes += 3 * ViewSamples();
                    job.kind = Job::Kind::PlaceUnsheared;
                    ++m_next;
                    return job;
                }
            } else if (m_shearKnown) {
                return job;
            }
            m_changed.wait(lock);
        }
    }

    // Does job, but for the waiting and failing NextJob and Run see to.
    bool Do(Job& job, Scratch& scratch, std::string& error) {
        if (job.kind == Job::Kind::ShearPlaced) return ShearPlaced(job.unsheared, job.shear, scratch, error);
        const std::size_t index = m_order[job.position];
        if (job.kind == Job::Kind::Place) {
            if (!PlaceSheared(index, job.shear, scratch, error)) return false;
            Count();
            return true;
        }
        Unsheared unsheared;
        unsheared.index = index;
        if (!PlaceUnsheared(index, scratch, unsheared.pixels, error)) return false;
        Count();
        const bool swept = job.position < m_sweptCount;
        if (swept) {
            const Rgb8* placed = m_samples != nullptr ? &m_samples[Offset(index)] : unsheared.pixels.pixels.data();
            const CameraOffset offset = OffsetOf(index);
            m_sweep.views[job.position] =
                SweepView{offset.x, offset.y, ReducedGrey(placed, m_width, m_height, m_reduction)};
        }
        // Held for the shear, unless it came meanwhile.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_shearKnown) {
            const double shear = m_shear;
            lock.unlock();
            return ShearPlaced(unsheared, shear, scratch, error);
        }
        m_unsheared.push_back(std::move(unsheared));
        const bool decides = swept && ++m_sweptPlaced == m_sweptCount;
        lock.unlock();
        return !decides || Decide(error);
    }

    // Runs decide on the sweep of the placed views and hands its shear to
    // the workers.
    bool Decide(std::string& error) {
        double shear = 0.0;
        bool decided = false;
        try {
            decided = (*m_decide)(m_sweep, shear, error);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_thrown = std::current_exception();
            m_failed = true;
            m_changed.notify_all();
            return true;
        }
        if (!decided) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shear = shear;
        m_shearKnown = true;
        m_changed.notify_all();
        return true;
    }

    // Counts a view placed towards the progress shown.
    void Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        if (m_options.progress) m_options.progress(m_done, int(m_plan.views.size()));
    }

    // Places the view of the plan's index sheared by shear and writes it out.
    bool PlaceSheared(std::size_t index, double shear, Scratch& scratch, std::string& error) {
        Rgb8* const out = Target(index, scratch);
        if (Streams(index)) {
            if (!Stream(index, shear, out, error)) return false;
        } else {
            if (!Assemble(index, scratch, error)) return false;
            const RgbImage& view = scratch.view;
            if (shear != 0.0)
                Shear(view, index, shear, out);
            else
                std::copy(view.pixels.begin(), view.pixels.end(), out);
        }
        return m_samples != nullptr ? Deliver(index, out, error) : Deliver(index, scratch.placed, error);
    }

    // Places the view of the plan's index unsheared: in its place among the
    // samples, or without them into held.
    bool PlaceUnsheared(std::size_t index, Scratch& scratch, RgbImage& held, std::string& error) {
        Rgb8* out = nullptr;
        if (m_samples != nullptr) {
            out = &m_samples[Offset(index)];
        } else if (Streams(index)) {
            held.width = m_width;
            held.height = m_height;
            held.pixels.resize(ViewSamples());
            out = held.pixels.data();
        }
        if (Streams(index)) return Stream(index, 0.0, out, error);
        if (!Assemble(index, scratch, error)) return false;
        if (out != nullptr)
            std::copy(scratch.view.pixels.begin(), scratch.view.pixels.end(), out);
        else
            std::swap(held, scratch.view);
        return true;
    }

    // Shears a view PlaceUnsheared placed, into its target, and writes it out.
    bool ShearPlaced(Unsheared& unsheared, double shear, Scratch& scratch, std::string& error) {
        const std::size_t index = unsheared.index;
        if (m_samples == nullptr) {
            if (shear == 0.0) return Deliver(index, unsheared.pixels.pixels, error);
            Shear(unsheared.pixels, index, shear, Target(index, scratch));
            unsheared.pixels = RgbImage();
            return Deliver(index, scratch.placed, error);
        }
        Rgb8* const placed = &m_samples[Offset(index)];
        if (shear != 0.0) {
            RgbImage& view = scratch.view;
            view.width = m_width;
            view.height = m_height;
            view.pixels.assign(placed, placed + ViewSamples());
            Shear(view, index, shear, placed);
        }
        return Deliver(index, placed, error);
    }

    const std::string& FileOf(std::size_t index) const { return m_plan.files[std::size_t(m_plan.views[index].file)]; }

    void Fail(const std::string& error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failed) m_error = error;
        m_failed = true;
        m_changed.notify_all();
    }

    bool CheckSize(const std::string& path, const DecodedImage& image, bool whole, std::string& error) const {
        return CheckSize(path, image.rgb.width, image.rgb.height, whole, error);
    }

    bool CheckSize(const std::string& path, std::int32_t decodedWidth, std::int32_t decodedHeight, bool whole,
                   std::string& error) const {
        const std::int32_t width = whole ? decodedWidth : m_plan.width;
        const std::int32_t height = whole ? decodedHeight : m_plan.height;
        if (decodedWidth < width || decodedHeight < height ||
            (!whole && (decodedWidth != width || decodedHeight != height))) {
            error = path + " decoded as " + std::to_string(decodedWidth) + " x " + std::to_string(decodedHeight) +
                    " pixels, not the " + std::to_string(width) + " x " + std::to_string(height) + " its header said";
            return false;
        }
        return true;
    }

    // Whether the view of the plan's index is a file of its own that goes in
    // as it is, but for the shear: decoded row by row straight into its place,
    // it never needs a whole view's room besides the decoder's, so that
    // every core can decode at once within the memory the import may add.
    bool Streams(std::size_t index) const {
        return !m_oneImage && m_plan.views[index].kind == ViewSource::Kind::Whole && m_options.cropWidth <= 0 &&
               m_scaleX == 1.0 && m_scaleY == 1.0;
    }

    // Decodes the view of the plan's index into out, sheared by shear
    // as Shear does it.
    bool Stream(std::size_t index, double shear, Rgb8* out, std::string& error) {
        const std::string& path = m_plan.files[std::size_t(m_plan.views[index].file)];
        const CameraOffset offset = OffsetOf(index);
        ViewShifter shifter(m_width, m_height, -shear * offset.x * m_scaleX, shear * offset.y * m_scaleY, out);
        auto size = [&](std::int32_t w, std::int32_t h) { return CheckSize(path, w, h, false, error); };
        auto row = [&](std::int32_t y, const Rgb8* pixels) { shifter.AddRow(y, pixels); };
        if (!DecodeImageRows(path, size, row, error)) return false;
        shifter.Finish();
        return true;
    }

    // The view of the plan's index, decoded, cropped and resampled, into scratch.view.
    bool Assemble(std::size_t index, Scratch& scratch, std::string& error) const {
        const ViewSource& source = m_plan.views[index];
        RgbImage& view = scratch.view;
        if (source.kind == ViewSource::Kind::Array) {
            if (!m_plan.array->ReadView(source.y, source.x, view, error)) return false;
        } else if (m_oneImage) {
            view = ExtractView(m_shared, source, m_plan);
        } else if (m_scaleX != 1.0 || m_scaleY != 1.0) {
            return DecodeResized(m_plan.files[std::size_t(source.file)], view, error);
        } else {
            DecodedImage& decoded = scratch.decoded;
            const std::string& path = m_plan.files[std::size_t(source.file)];
            if (!DecodeImage(path, decoded, error) || !CheckSize(path, decoded, false, error)) return false;
            std::swap(view, decoded.rgb);  // both keep their room for the next view
        }
        if (m_options.cropWidth > 0)
            view = CropView(view, m_options.cropX, m_options.cropY, m_options.cropWidth, m_options.cropHeight);
        if (view.width != m_width || view.height != m_height) view = ResizeView(view, m_width, m_height);
        return true;
    }

    // A view file to be resampled, cropped and resampled row by row as it is
    // decoded, so that it is never held whole as RGB: the same arithmetic as
    // cropping and resampling it whole.
    bool DecodeResized(const std::string& path, RgbImage& view, std::string& error) const {
        const bool crop = m_options.cropWidth > 0;
        const std::int32_t top = crop ? m_options.cropY : 0, left = crop ? m_options.cropX : 0;
        const std::int32_t height = crop ? m_options.cropHeight : m_plan.height;
        ViewResizer resizer(crop ? m_options.cropWidth : m_plan.width, height, m_width, m_height);
        auto size = [&](std::int32_t w, std::int32_t h) { return CheckSize(path, w, h, false, error); };
        auto row = [&](std::int32_t y, const Rgb8* pixels) {
            if (y >= top && y < top + height) resizer.AddRow(y - top, pixels + left);
        };
        if (!DecodeImageRows(path, size, row, error)) return false;
        view = resizer.Finish();
        return true;
    }

    // Puts the view of the plan's index in its place, sheared: adding o to
    // every disparity moves a view's content against its camera by o pixels
    // (as found) per step.
    void Shear(const RgbImage& view, std::size_t index, double shear, Rgb8* out) const {
        const CameraOffset offset = OffsetOf(index);
        ShiftView(view, -shear * offset.x * m_scaleX, shear * offset.y * m_scaleY, out);
    }

    const ViewPlan& m_plan;
    const ImportOptions& m_options;
    const std::int32_t m_width, m_height;   // of a view as written
    double m_scaleX = 1.0, m_scaleY = 1.0;  // written pixels per pixel as found
    Rgb8* m_samples;                        // of the whole light field, or null when only the output takes them
    ScatteredLightFieldWriter* m_output;    // takes each final view, or null
    bool m_oneImage = false;
    DecodedImage m_shared;  // the one image of a mosaic or a lenslet image

    // A run of the workers. The mutex guards all but the sweep's views,
    // each of which one worker fills before it counts as placed.
    std::vector<std::size_t> m_order;  // the plan's views in the order they are taken, the swept first
    std::size_t m_sweptCount = 0;      // of m_order
    const ShearDecision* m_decide = nullptr;
    SweepInput m_sweep;
    std::int32_t m_reduction = 1;        // of the sweep's views
    std::size_t m_next = 0;              // into m_order
    std::size_t m_sweptPlaced = 0;       // of the swept views
    bool m_shearKnown = false;           // m_shear holds the shear
    double m_shear = 0.0;                // pixels per camera step as found
    std::vector<Unsheared> m_unsheared;  // placed, waiting for the shear
    std::size_t m_unshearedBytes = 0;    // held beside the samples before the shear was known, of the views not swept
    std::exception_ptr m_thrown;         // what decide threw
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;  // the shear came, or the run failed
    std::string m_error;
    int m_done = 0;
};

}  // namespace

bool ImportLightFieldFiles(const std::vector<std::string>& files, const ImportOptions& options,
                           ImportedLightField& result, std::string& error) {
    namespace fs = std::filesystem;
    if (files.empty()) {
        error = "no files given";
        return false;
    }
    ImportOptions only = options;
    only.onlyFiles.clear();
    const fs::path folder = fs::path(files[0]).parent_path();
    for (const std::string& file : files) {
        const fs::path path(file);
        if (path.parent_path() != folder) {
            error = "the files opened together must be in one folder, but " + file + " is not in " +
                    (folder.empty() ? std::string(".") : folder.string());
            return false;
        }
        only.onlyFiles.push_back(path.filename().string());
    }
    return ImportLightField(folder.empty() ? std::string(".") : folder.string(), only, result, error);
}

bool IsImportablePath(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored) || HasImageExtension(path) || HasArrayExtension(path);
}

namespace {

// Imports path; with output, also writes the light field to outputPath as
// its views are made, all but the header, which the caller writes. An
// output that takes pieces gets the samples alone: result then holds none.
bool Import(const std::string& path, const ImportOptions& options, ImportedLightField& result, std::string& error,
            ScatteredLightFieldWriter* output = nullptr, const std::string& outputPath = std::string()) {
    ViewPlan plan;
    if (!PlanLayout(path, options, plan, error)) {
        result.layoutUnknown = plan.layoutUnknown;
        result.optionAtFault = plan.optionAtFault;
        return false;
    }
    if (options.checkInputs) {
        std::vector<std::string> files = plan.files;
        files.insert(files.end(), plan.settingsFiles.begin(), plan.settingsFiles.end());
        if (!options.checkInputs(files, error)) return false;
    }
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

    auto fail = [&result, output] {
        result.samples.reset();
        result.sampleCount = 0;
        if (output) output->Discard();
        return false;
    };
    // An output that takes each view at its place as it is made needs no
    // light field in memory: only the workers' views and those the estimate
    // keeps for a while.
    const auto count = std::size_t(bytes / 3);
    if (output && !output->Open(outputPath, count, error)) return fail();
    if (!output || !output->TakesPieces()) {
        // Fresh from the sample memory, which a program may back with huge
        // pages: filling a gigabyte of plain pages spends much of its time in
        // page faults.
        try {
            result.sampleCount = count;
            result.samples = AllocateSamples(result.sampleCount, std::size_t(bytes));
        } catch (const std::bad_alloc&) {
            error = "not enough memory for the " + std::to_string(bytes) + " sample bytes of " + path;
            return fail();
        }
    }
    ViewAssembler assembler(plan, options, width, height, result.samples.get(), output);
    if (!assembler.Prepare(error)) return fail();

    // The focus, once the range is known: the header and the summary.
    ImportSummary& summary = result.summary;
    FocusChoice choice = ChooseRange(options, plan);
    FocusPlan focus;
    auto planFocus = [&](std::string& why) {
        const double scale = double(width) / double(foundWidth);
        const double aspect = (double(height) / double(foundHeight)) / scale;
        const FocusGeometry geometry{foundWidth, foundHeight, plan.columns, plan.rows};
        if (!PlanImportFocus(path, options, plan, choice, geometry, scale, focus, summary.focusSource, why)) {
            result.optionAtFault = options.disparity.has_value();
            return false;
        }
        result.header = PackedHeader(width, height, plan.columns, plan.rows, focus, aspect);
        if (!choice.range && plan.headerFloats) {
            SetHeaderFloats(result.header, *plan.headerFloats);
            const FocusTerms terms = FocusTermsOf(result.header);
            focus.focusNear = InFocusDisparityAtPosition(terms, kFocusPositionMin);
            focus.focusFar = InFocusDisparityAtPosition(terms, kFocusPositionMax);
        }
        summary.layout = LayoutName(plan.layout);
        summary.layoutFound = plan.layoutFound;
        if (plan.array) summary.samples = plan.array->SampleNote();
        summary.columns = plan.columns;
        summary.rows = plan.rows;
        summary.width = width;
        summary.height = height;
        summary.disparity = choice.range;
        summary.shear = focus.shear;
        summary.focusNear = focus.focusNear;
        summary.focusFar = focus.focusFar;
        summary.note = focus.note;
        return true;
    };

    // The disparity range: given or read from the input, so that every view
    // goes in sheared; or else estimated from a few views placed first,
    // while the rest are decoding.
    if (!choice.estimate) {
        ReturnFreedMemory();  // the planning's, before the decoders want theirs
        if (!planFocus(error) || !assembler.PlaceAll(focus.shear, error)) return fail();
        return true;
    }
    auto decide = [&](const SweepInput& sweep, double& shear, std::string& why) {
        std::string how;
        const std::optional<DisparityRange> estimated = EstimateFocusRange(sweep, options.threads, how);
        TakeEstimate(choice, estimated, how);
        if (!planFocus(why)) return false;
        shear = focus.shear;
        return true;
    };
    if (!assembler.PlaceAll(SweepCameras(plan.columns, plan.rows), decide, error)) return fail();
    return true;
}

}  // namespace

namespace {

// Import on one thread per core unless the options say how many.
bool ImportOnThreads(const std::string& path, const ImportOptions& options, ImportedLightField& result,
                     std::string& error, ScatteredLightFieldWriter* output, const std::string& outputPath) {
    try {
        if (options.threads != 0) return Import(path, options, result, error, output, outputPath);
        ImportOptions everyCore = options;
        everyCore.threads = std::max(1u, std::thread::hardware_concurrency());
        return Import(path, everyCore, result, error, output, outputPath);
    } catch (const std::bad_alloc&) {
        // What the steps that name their file did not catch: planning, the estimate.
        result.samples.reset();
        result.sampleCount = 0;
        if (output) output->Discard();
        error = "not enough memory to import " + path;
        return false;
    }
}

}  // namespace

bool ImportLightField(const std::string& path, const ImportOptions& options, ImportedLightField& result,
                      std::string& error) {
    return ImportOnThreads(path, options, result, error, nullptr, std::string());
}

bool PackLightField(const std::string& path, const ImportOptions& options, const std::string& output,
                    ImportedLightField& result, std::string& error) {
    ScatteredLightFieldWriter writer;
    return ImportOnThreads(path, options, result, error, &writer, output) &&
           writer.Commit(result.header, result.samples.get(), error);
}
