#include "export/detail/PaletteMapping.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "export/FfmpegMessage.h"
#include "export/detail/FilterGraph.h"

namespace {

std::string Failure(const PaletteMappingJob& job, int code) {
    return "cannot encode " + job.path + ": " + FfmpegMessage(code);
}

// One paletteuse graph: frames and the palette in, mapped frames out.
class FrameMapper {
public:
    FrameMapper() = default;
    ~FrameMapper() {
        avfilter_graph_free(&m_graph);
        av_frame_free(&m_input);
    }
    FrameMapper(const FrameMapper&) = delete;
    FrameMapper& operator=(const FrameMapper&) = delete;

    int Open(const PaletteMappingJob& job) {
        m_graph = AllocateSerialGraph();
        m_input = av_frame_alloc();
        if (!m_graph || !m_input) return AVERROR(ENOMEM);
        AVFilterContext* palette = nullptr;
        AVFilterContext* paletteuse = nullptr;
        const AVFrame& colours = *job.palette;
        int code = AddFrameSource(m_graph, "frames", job.width, job.height, kPaletteInputFormat, job.fps, m_in);
        if (code >= 0)
            code = AddFrameSource(m_graph, "palette", colours.width, colours.height, colours.format, job.fps, palette);
        if (code >= 0) code = AddFilter(m_graph, "paletteuse", "paletteuse", "dither=sierra2_4a", paletteuse);
        if (code >= 0) code = AddFilter(m_graph, "buffersink", "mapped", nullptr, m_out);
        if (code >= 0) code = avfilter_link(m_in, 0, paletteuse, 0);
        if (code >= 0) code = avfilter_link(palette, 0, paletteuse, 1);
        if (code >= 0) code = avfilter_link(paletteuse, 0, m_out, 0);
        if (code >= 0) code = avfilter_graph_config(m_graph, nullptr);
        // The one palette, for every frame after it (a reference: the
        // buffer is shared, and only read).
        if (code >= 0)
            code = av_buffersrc_add_frame_flags(palette, const_cast<AVFrame*>(job.palette), AV_BUFFERSRC_FLAG_KEEP_REF);
        if (code >= 0) code = av_buffersrc_add_frame_flags(palette, nullptr, 0);
        if (code >= 0) code = AllocatePaletteInput(m_input, job.width, job.height);
        return code;
    }

    // Maps frame index, its samples in pixels, into mapped (unreferenced).
    int Map(const Rgb8* pixels, std::int64_t index, AVFrame* mapped) {
        // The graph may still hold the last frame: write into a fresh one then.
        int code = av_frame_make_writable(m_input);
        if (code < 0) return code;
        PutPaletteInput(pixels, m_input);
        m_input->pts = index;
        code = av_buffersrc_add_frame_flags(m_in, m_input, AV_BUFFERSRC_FLAG_KEEP_REF);
        // With the palette in and final, paletteuse gives each frame back
        // as soon as it has it.
        if (code >= 0) code = av_buffersink_get_frame(m_out, mapped);
        return code == AVERROR(EAGAIN) ? AVERROR_BUG : code;
    }

private:
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_in = nullptr;
    AVFilterContext* m_out = nullptr;
    AVFrame* m_input = nullptr;
};

// The frames between the mapping threads and the caller: frame i, once
// mapped, waits in slot i % size until the caller has taken it, and no
// thread maps a frame that would have no free slot. So memory holds a few
// mapped frames per thread, however long the animation.
class MappingRun {
public:
    MappingRun(const PaletteMappingJob& job, std::size_t slots) : m_job(job), m_ready(slots, false) {
        m_slots.reserve(slots);
        for (std::size_t i = 0; i < slots; ++i) m_slots.push_back(av_frame_alloc());
    }
    ~MappingRun() {
        for (AVFrame*& slot : m_slots) av_frame_free(&slot);
    }
    MappingRun(const MappingRun&) = delete;
    MappingRun& operator=(const MappingRun&) = delete;

    bool HasSlots() const {
        return std::all_of(m_slots.begin(), m_slots.end(), [](const AVFrame* slot) { return slot != nullptr; });
    }

    // Maps frames as long as there are any, on the calling thread, in a
    // graph of its own: the threads build their graphs side by side, and
    // each frees its graph (paletteuse's colour cache, tens of thousands of
    // blocks) as soon as no frame is left to map, while the caller still
    // encodes, rather than all of them on the caller at the end.
    void Work() {
        try {
            FrameMapper mapper;
            if (const int code = mapper.Open(m_job); code < 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                Stop(Failure(m_job, code));
                m_changed.notify_all();
                return;
            }
            std::vector<Rgb8> pixels(std::size_t(m_job.width) * std::size_t(m_job.height));
            for (;;) {
                std::int64_t index = 0;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_over || m_next >= m_job.frames || HasRoom(); });
                    if (m_over || m_next >= m_job.frames) return;
                    index = m_next++;
                }
                // Slot index % size is this thread's until it is marked ready.
                AVFrame* slot = m_slots[Slot(index)];
                std::string error;
                bool ok = m_job.read(index, pixels.data(), error);
                if (ok) {
                    const int code = mapper.Map(pixels.data(), index, slot);
                    if (code < 0) {
                        ok = false;
                        error = Failure(m_job, code);
                    }
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                if (ok)
                    m_ready[Slot(index)] = true;
                else
                    Stop(error);
                m_changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            Stop(Failure(m_job, AVERROR(ENOMEM)));
            m_changed.notify_all();
        }
    }

    // Hands every frame to sink in order as the threads map them.
    bool Deliver(const MappedFrameSink& sink, std::string& error) {
        for (std::int64_t index = 0; index < m_job.frames; ++index) {
            AVFrame* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_ready[Slot(index)] || m_over; });
                if (m_over) break;
                slot = m_slots[Slot(index)];
            }
            std::string why;
            bool taken = false;
            try {
                taken = sink(slot, why);
            } catch (const std::bad_alloc&) {
                why = Failure(m_job, AVERROR(ENOMEM));
            }
            av_frame_unref(slot);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready[Slot(index)] = false;
            ++m_taken;
            if (!taken) Stop(why);
            m_changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        Stop("");  // the threads take no more frames
        m_changed.notify_all();
        error = m_error;
        return m_error.empty();
    }

    // Maps and hands over every frame on the calling thread alone.
    bool MapAlone(FrameMapper& mapper, const MappedFrameSink& sink, std::string& error) {
        std::vector<Rgb8> pixels(std::size_t(m_job.width) * std::size_t(m_job.height));
        AVFrame* slot = m_slots.front();
        for (std::int64_t index = 0; index < m_job.frames; ++index) {
            if (!m_job.read(index, pixels.data(), error)) return false;
            if (const int code = mapper.Map(pixels.data(), index, slot); code < 0) {
                error = Failure(m_job, code);
                return false;
            }
            const bool taken = sink(slot, error);
            av_frame_unref(slot);
            if (!taken) return false;
        }
        return true;
    }

private:
    std::size_t Slot(std::int64_t index) const { return std::size_t(index) % m_slots.size(); }
    bool HasRoom() const { return m_next < m_taken + std::int64_t(m_slots.size()); }
    // Under the mutex: no frame is mapped or taken after this; the first
    // failure's words stay.
    void Stop(const std::string& why) {
        if (m_error.empty()) m_error = why;
        m_over = true;
    }

    const PaletteMappingJob& m_job;
    std::vector<AVFrame*> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;  // a frame was mapped or taken, or the run is over
    // Guarded by m_mutex:
    std::vector<bool> m_ready;  // the slot holds its mapped frame
    std::int64_t m_next = 0;    // the next frame to map
    std::int64_t m_taken = 0;   // frames handed to the sink
    bool m_over = false;        // stop: every frame taken, or a failure
    std::string m_error;        // the first failure, in words
};

}  // namespace

bool MapFramesInOrder(const PaletteMappingJob& job, const MappedFrameSink& sink, std::string& error) {
    try {
        // A graph for each thread; each maps a few frames ahead of the caller.
        const std::int64_t wanted = job.threads > 0 ? job.threads : std::max(1u, std::thread::hardware_concurrency());
        const std::size_t threads = std::size_t(std::max<std::int64_t>(1, std::min(wanted, job.frames)));
        MappingRun run(job, 2 * threads);
        if (!run.HasSlots()) {
            error = Failure(job, AVERROR(ENOMEM));
            return false;
        }
        const auto mapAlone = [&] {
            FrameMapper mapper;
            if (const int code = mapper.Open(job); code < 0) {
                error = Failure(job, code);
                return false;
            }
            return run.MapAlone(mapper, sink, error);
        };

        // One thread maps and encodes in turn; more map while the caller
        // encodes, as many as the system will start.
        if (threads == 1) return mapAlone();
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i) {
            try {
                workers.emplace_back([&run] { run.Work(); });
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        if (workers.empty()) return mapAlone();
        const bool ok = run.Deliver(sink, error);
        for (std::thread& worker : workers) worker.join();
        return ok;
    } catch (const std::bad_alloc&) {
        error = Failure(job, AVERROR(ENOMEM));
        return false;
    }
}
