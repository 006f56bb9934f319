// GIF with one palette for the whole animation: libavfilter's palettegen
// sees every frame as it comes, and each frame is kept in an unnamed scratch
// file (so memory holds one frame, however long the animation); at the end
// paletteuse maps the kept frames onto that palette, with error diffusion,
// and the GIF encoder writes them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include "export/detail/EncoderNames.h"
#include "export/detail/MuxedOutput.h"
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
        avfilter_graph_free(&m_mapping);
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
        m_statistics = avfilter_graph_alloc();
        if (!m_statistics) return Fail("start", AVERROR(ENOMEM), error);
        AVFilterContext* palettegen = nullptr;
        int code =
            AddSource(m_statistics, "frames", animation.width, animation.height, AV_PIX_FMT_RGB24, m_statisticsIn);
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

        m_frame->format = AV_PIX_FMT_RGB24;
        m_frame->width = animation.width;
        m_frame->height = animation.height;
        if ((code = av_frame_get_buffer(m_frame, 0)) < 0) return Fail("start", code, error);
        return true;
    }

    bool AddFrame(const Rgb8* pixels, std::string& error) override {
        const std::size_t bytes = std::size_t(3) * std::size_t(m_animation.width) * std::size_t(m_animation.height);
        if (std::fwrite(pixels, 1, bytes, m_scratch.file) != bytes) {
            error = "cannot keep a frame of " + m_animation.path +
                    " in the scratch file: " + std::strerror(errno ? errno : EIO);
            return false;
        }
        // The graph may still hold the last frame: write into a fresh one then.
        int code = av_frame_make_writable(m_frame);
        if (code >= 0) code = PutFrame(pixels, m_frame);
        m_frame->pts = m_frames;
        if (code >= 0) code = av_buffersrc_add_frame_flags(m_statisticsIn, m_frame, AV_BUFFERSRC_FLAG_KEEP_REF);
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

        if (!StartMapping(error) || !StartEncoder(error)) return false;

        // Each kept frame, mapped and encoded.
        if (std::fseek(m_scratch.file, 0, SEEK_SET) != 0) return ScratchFailure(error);
        std::vector<Rgb8> pixels(std::size_t(m_animation.width) * std::size_t(m_animation.height));
        AVFrame* mapped = av_frame_alloc();
        if (!mapped) return Fail("encode", AVERROR(ENOMEM), error);
        bool ok = true;
        for (std::int64_t i = 0; ok && i < m_frames; ++i) {
            if (std::fread(pixels.data(), sizeof(Rgb8), pixels.size(), m_scratch.file) != pixels.size()) {
                av_frame_free(&mapped);
                return ScratchFailure(error);
            }
            code = av_frame_make_writable(m_frame);
            if (code >= 0) code = PutFrame(pixels.data(), m_frame);
            m_frame->pts = i;
            if (code >= 0) code = av_buffersrc_add_frame_flags(m_mappingIn, m_frame, AV_BUFFERSRC_FLAG_KEEP_REF);
            ok = code >= 0 ? EncodeMapped(mapped, error) : Fail("encode", code, error);
        }
        if (ok) {
            code = av_buffersrc_add_frame_flags(m_mappingIn, nullptr, 0);
            ok = code >= 0 ? EncodeMapped(mapped, error) : Fail("encode", code, error);
        }
        av_frame_free(&mapped);
        return ok && m_output.Encode(m_codec, nullptr, error) && m_output.Finish(error);
    }

private:
    static int AddFilter(AVFilterGraph* graph, const char* filter, const char* name, const char* arguments,
                         AVFilterContext*& context) {
        const AVFilter* kind = avfilter_get_by_name(filter);
        if (!kind) return AVERROR_FILTER_NOT_FOUND;
        return avfilter_graph_create_filter(&context, kind, name, arguments, nullptr, graph);
    }

    int AddSource(AVFilterGraph* graph, const char* name, int width, int height, int format,
                  AVFilterContext*& context) const {
        const std::string arguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                      ":pix_fmt=" + std::to_string(format) + ":time_base=1/" +
                                      std::to_string(m_animation.fps) + ":pixel_aspect=1/1";
        return AddFilter(graph, "buffer", name, arguments.c_str(), context);
    }

    // Copies the samples into frame's rows, which may be padded.
    int PutFrame(const Rgb8* pixels, AVFrame* frame) const {
        const std::size_t row = std::size_t(3) * std::size_t(m_animation.width);
        for (int y = 0; y < m_animation.height; ++y)
            std::memcpy(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0],
                        reinterpret_cast<const std::uint8_t*>(pixels) + row * std::size_t(y), row);
        return 0;
    }

    // The second graph: the frames and the palette into paletteuse.
    bool StartMapping(std::string& error) {
        m_mapping = avfilter_graph_alloc();
        if (!m_mapping) return Fail("encode", AVERROR(ENOMEM), error);
        AVFilterContext* palette = nullptr;
        AVFilterContext* paletteuse = nullptr;
        int code = AddSource(m_mapping, "frames", m_animation.width, m_animation.height, AV_PIX_FMT_RGB24, m_mappingIn);
        if (code >= 0)
            code = AddSource(m_mapping, "palette", m_palette->width, m_palette->height, m_palette->format, palette);
        if (code >= 0) code = AddFilter(m_mapping, "paletteuse", "paletteuse", "dither=sierra2_4a", paletteuse);
        if (code >= 0) code = AddFilter(m_mapping, "buffersink", "mapped", nullptr, m_mappingOut);
        if (code >= 0) code = avfilter_link(m_mappingIn, 0, paletteuse, 0);
        if (code >= 0) code = avfilter_link(palette, 0, paletteuse, 1);
        if (code >= 0) code = avfilter_link(paletteuse, 0, m_mappingOut, 0);
        if (code >= 0) code = avfilter_graph_config(m_mapping, nullptr);
        // The one palette, for every frame after it.
        if (code >= 0) code = av_buffersrc_add_frame_flags(palette, m_palette, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (code >= 0) code = av_buffersrc_add_frame_flags(palette, nullptr, 0);
        return code >= 0 || Fail("encode", code, error);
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

    // Encodes every mapped frame that paletteuse has ready.
    bool EncodeMapped(AVFrame* mapped, std::string& error) {
        for (;;) {
            const int code = av_buffersink_get_frame(m_mappingOut, mapped);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return Fail("encode", code, error);
            const bool encoded = m_output.Encode(m_codec, mapped, error);
            av_frame_unref(mapped);
            if (!encoded) return false;
        }
    }

    bool ScratchFailure(std::string& error) {
        error = "cannot read back a frame of " + m_animation.path +
                " from the scratch file: " + std::strerror(errno ? errno : EIO);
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
    AVFilterGraph* m_mapping = nullptr;  // frames and palette -> paletteuse
    AVFilterContext* m_mappingIn = nullptr;
    AVFilterContext* m_mappingOut = nullptr;
    AVFrame* m_frame = nullptr;    // the frame handed to a graph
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
