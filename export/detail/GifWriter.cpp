// GIF with one palette for the whole animation: libavfilter's palettegen
// counts each frame's colours as it comes, and each frame is kept in an
// unnamed scratch file (so memory holds one frame, however long the
// animation); at the end paletteuse maps the kept frames onto that palette,
// with error diffusion, on every core, and the GIF encoder writes them in
// order as they come.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "export/detail/EncoderNames.h"
#include "export/detail/FilterGraph.h"
#include "export/detail/MuxedOutput.h"
#include "export/detail/PaletteMapping.h"
#include "export/detail/Writers.h"

namespace {

struct ScratchFile {
    std::FILE* file = nullptr;
    ~ScratchFile() {
        if (file) std::fclose(file);
    }
};

class GifWriter final : public AnimationWriter {
public:
    ~GifWriter() override {
        avfilter_graph_free(&m_statistics);
        av_frame_free(&m_frame);
        av_frame_free(&m_palette);
        avcodec_free_context(&m_codec);
    }

    bool Open(const AnimationFile& animation, std::string& error) {
        m_animation = animation;
        if (!m_output.Open(animation.path, ContainerName(animation.format), error)) return false;
        m_frame = av_frame_alloc();
        m_palette = av_frame_alloc();
        if (!m_frame || !m_palette) return Fail("start", AVERROR(ENOMEM), error);

        // The palette's statistics over every frame.
        m_statistics = AllocateSerialGraph();
        if (!m_statistics) return Fail("start", AVERROR(ENOMEM), error);
        AVFilterContext* palettegen = nullptr;
        int code = AddFrameSource(m_statistics, "frames", animation.width, animation.height, kPaletteInputFormat,
                                  animation.fps, m_statisticsIn);
        if (code >= 0) code = AddFilter(m_statistics, "palettegen", "palettegen", "stats_mode=full", palettegen);
        if (code >= 0) code = AddFilter(m_statistics, "buffersink", "palette", nullptr, m_statisticsOut);
        if (code >= 0) code = avfilter_link(m_statisticsIn, 0, palettegen, 0);
        if (code >= 0) code = avfilter_link(palettegen, 0, m_statisticsOut, 0);
        if (code >= 0) code = avfilter_graph_config(m_statistics, nullptr);
        if (code < 0) return Fail("start", code, error);

        // Where the frames wait for the palette: gone from the disc at once,
        // so that nothing of it outlives the program, however it ends.
        errno = 0;
        m_scratch.file = std::tmpfile();
        if (!m_scratch.file) {
            error = "cannot make a scratch file for " + animation.path + ": " + std::strerror(errno ? errno : EIO);
            return false;
        }

        if ((code = AllocatePaletteInput(m_frame, animation.width, animation.height)) < 0)
            return Fail("start", code, error);
        return true;
    }

    bool AddFrame(const Rgb8* pixels, std::string& error) override {
        if (std::fwrite(pixels, 1, FrameBytes(), m_scratch.file) != FrameBytes()) return KeepingFailure(error);
        // The graph may still hold the last frame: write into a fresh one then.
        int code = av_frame_make_writable(m_frame);
        if (code >= 0) PutPaletteInput(pixels, m_frame);
        m_frame->pts = m_frames;
        // Counted now, while the renderer makes the next frames.
        if (code >= 0)
            code = av_buffersrc_add_frame_flags(m_statisticsIn, m_frame,
                                                AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
        if (code < 0) return Fail("encode", code, error);
        ++m_frames;
        return true;
    }

    bool Finish(std::string& error) override {
        if (m_frames == 0) return Fail("encode", AVERROR(EINVAL), error);
        // The palette, once every frame is counted.
        int code = av_buffersrc_add_frame_flags(m_statisticsIn, nullptr, 0);
        if (code >= 0) code = av_buffersink_get_frame(m_statisticsOut, m_palette);
        if (code < 0) return Fail("encode", code, error);
        m_palette->pts = 0;
        avfilter_graph_free(&m_statistics);
        av_frame_free(&m_frame);
        if (std::fflush(m_scratch.file) != 0) return KeepingFailure(error);

        if (!StartEncoder(error)) return false;

        // Each kept frame, mapped and encoded.
        PaletteMappingJob job;
        job.path = m_animation.path;
        job.width = m_animation.width;
        job.height = m_animation.height;
        job.fps = m_animation.fps;
        job.palette = m_palette;
        job.frames = m_frames;
        job.threads = m_animation.threads;
        job.read = [this](std::int64_t index, Rgb8* pixels, std::string& why) { return ReadBack(index, pixels, why); };
        const MappedFrameSink encode = [this](AVFrame* mapped, std::string& why) {
            return m_output.Encode(m_codec, mapped, why);
        };
        return MapFramesInOrder(job, encode, error) && m_output.Encode(m_codec, nullptr, error) &&
               m_output.Finish(error);
    }

private:
    std::size_t FrameBytes() const {
        return sizeof(Rgb8) * std::size_t(m_animation.width) * std::size_t(m_animation.height);
    }

    // Reads kept frame index back; from any thread, each reading at its own offset.
    bool ReadBack(std::int64_t index, Rgb8* pixels, std::string& error) const {
        auto* bytes = reinterpret_cast<char*>(pixels);
        std::size_t done = 0;
        while (done < FrameBytes()) {
            const off_t offset = off_t(index) * off_t(FrameBytes()) + off_t(done);
            const ssize_t got = pread(fileno(m_scratch.file), bytes + done, FrameBytes() - done, offset);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                error = "cannot read back a frame of " + m_animation.path +
                        " from the scratch file: " + std::strerror(got < 0 ? errno : EIO);
                return false;
            }
            done += std::size_t(got);
        }
        return true;
    }

    bool StartEncoder(std::string& error) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(EncoderName(AnimationFormat::Gif));
        m_codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        if (!m_codec) return Fail("start", AVERROR(ENOMEM), error);
        m_codec->width = m_animation.width;
        m_codec->height = m_animation.height;
        m_codec->time_base = AVRational{1, m_animation.fps};
        m_codec->framerate = AVRational{m_animation.fps, 1};
        m_codec->pix_fmt = AV_PIX_FMT_PAL8;
        m_codec->sample_aspect_ratio = AVRational{1, 1};
        if (m_output.WantsGlobalHeader()) m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int code = avcodec_open2(m_codec, encoder, nullptr);
        if (code < 0) return Fail("start", code, error);
        return m_output.Start(m_codec, error);
    }

    bool KeepingFailure(std::string& error) {
        error = "cannot keep a frame of " + m_animation.path +
                " in the scratch file: " + std::strerror(errno ? errno : EIO);
        return false;
    }

    bool Fail(const char* what, int code, std::string& error) {
        error = m_output.Failure(what, code);
        return false;
    }

    AnimationFile m_animation;
    MuxedOutput m_output;
    ScratchFile m_scratch;
    AVFilterGraph* m_statistics = nullptr;  // frames -> palettegen
    AVFilterContext* m_statisticsIn = nullptr;
    AVFilterContext* m_statisticsOut = nullptr;
    AVFrame* m_frame = nullptr;    // the frame handed to palettegen
    AVFrame* m_palette = nullptr;  // palettegen's 16 x 16 colours
    AVCodecContext* m_codec = nullptr;
    std::int64_t m_frames = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenGifWriter(const AnimationFile& animation, std::string& error) {
    auto writer = std::make_unique<GifWriter>();
    if (!writer->Open(animation, error)) return nullptr;
    return writer;
}
