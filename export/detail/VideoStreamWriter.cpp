// MP4 (H.264) and WebM (VP9): each frame converted to 4:2:0 YUV in the
// range and matrix that players assume when a file says nothing else
// (BT.601, limited range, which the file states as well), then encoded.

#include <cerrno>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "export/detail/EncoderNames.h"
#include "export/detail/MuxedOutput.h"
#include "export/detail/Writers.h"

namespace {

class VideoStreamWriter final : public AnimationWriter {
public:
    ~VideoStreamWriter() override {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
    }

    bool Open(const AnimationFile& animation, std::string& error) {
        m_animation = animation;
        const AVCodec* encoder = avcodec_find_encoder_by_name(EncoderName(animation.format));
        if (!m_output.Open(animation.path, ContainerName(animation.format), error)) return false;
        m_codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
        m_frame = av_frame_alloc();
        if (!m_codec || !m_frame) return Fail("start", AVERROR(ENOMEM), error);

        // The stream: constant frame rate, a key frame each two seconds.
        m_codec->width = animation.width;
        m_codec->height = animation.height;
        m_codec->time_base = AVRational{1, animation.fps};
        m_codec->framerate = AVRational{animation.fps, 1};
        m_codec->gop_size = 2 * animation.fps;
        m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
        m_codec->color_range = AVCOL_RANGE_MPEG;
        m_codec->colorspace = AVCOL_SPC_SMPTE170M;
        m_codec->sample_aspect_ratio = AVRational{1, 1};
        // The encoder's threads share the cores with the renderer's.
        m_codec->thread_count = static_cast<int>(std::thread::hardware_concurrency() / 2 + 1);
        if (m_output.WantsGlobalHeader()) m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        // Constant quality, near transparent, at a speed that keeps up
        // with the renderer.
        AVDictionary* options = nullptr;
        if (animation.format == AnimationFormat::Mp4) {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "crf", "18", 0);
        } else {
            m_codec->bit_rate = 0;
            av_dict_set(&options, "crf", "24", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            // Realtime VP9 codes the same stream without a lag: a lag only
            // holds frames back, so that the last ones' coding waits for the
            // end instead of running beside the rendering.
            av_dict_set(&options, "lag-in-frames", "0", 0);
        }
        const int code = avcodec_open2(m_codec, encoder, &options);
        av_dict_free(&options);
        if (code < 0) return Fail("start", code, error);
        if (!m_output.Start(m_codec, error)) return false;

        // The frame the samples are converted into.
        m_frame->format = m_codec->pix_fmt;
        m_frame->width = animation.width;
        m_frame->height = animation.height;
        m_frame->color_range = m_codec->color_range;
        m_frame->colorspace = m_codec->colorspace;
        if (const int got = av_frame_get_buffer(m_frame, 0); got < 0) return Fail("start", got, error);
        m_scaler =
            sws_getContext(animation.width, animation.height, AV_PIX_FMT_RGB24, animation.width, animation.height,
                           AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!m_scaler) return Fail("start", AVERROR(ENOMEM), error);
        return true;
    }

    bool AddFrame(const Rgb8* pixels, std::string& error) override {
        // The encoder may still hold the last frame: write into a fresh one then.
        if (const int code = av_frame_make_writable(m_frame); code < 0) return Fail("encode", code, error);
        const auto* source = reinterpret_cast<const std::uint8_t*>(pixels);
        const int stride = 3 * m_animation.width;
        sws_scale(m_scaler, &source, &stride, 0, m_animation.height, m_frame->data, m_frame->linesize);
        m_frame->pts = m_next++;
        return m_output.Encode(m_codec, m_frame, error);
    }

    bool Finish(std::string& error) override {
        return m_output.Encode(m_codec, nullptr, error) && m_output.Finish(error);
    }

private:
    bool Fail(const char* what, int code, std::string& error) {
        error = m_output.Failure(what, code);
        return false;
    }

    AnimationFile m_animation;
    MuxedOutput m_output;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
    std::int64_t m_next = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenVideoStreamWriter(const AnimationFile& animation, std::string& error) {
    auto writer = std::make_unique<VideoStreamWriter>();
    if (!writer->Open(animation, error)) return nullptr;
    return writer;
}
