/*
 * Reads animation files back with FFmpeg for the export tests and measures how far frames drift.
 * DecodeAnimation opens the container, picks its best video stream and feeds each packet of that
 * stream to the decoder. Drain then pulls every finished frame out and converts it to packed RGB.
 * Decoding owns every FFmpeg object, so each early return frees them. ThroughYuv420 isolates
 * colour conversion loss, and the two metrics score frames against each other.
 */
#include "DecodedAnimation.h"

#include <cmath>
#include <cstdlib>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace {

std::string Words(int code) {
    // The buffer is zeroed, so a code av_strerror cannot describe still yields a terminated
    // string.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // Objects are freed in reverse of their setup. The FFmpeg free calls take the address so they
    // can null the pointer, and they accept the null members of a decoding that stopped early.
    ~Decoding() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Takes every frame the decoder has ready; false on a decoding error.
bool Drain(Decoding& d, DecodedAnimation& out) {
    for (;;) {
        const int code = avcodec_receive_frame(d.codec, d.frame);
        // EAGAIN means the decoder needs another packet. EOF comes only after the null flush
        // packet has been sent. Neither is an error.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) {
            out.error = "decoding: " + Words(code);
            return false;
        }
        DecodedFrame frame;
        frame.width = d.frame->width;
        frame.height = d.frame->height;
        frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height));
        // The cached context is reused while size and format stay the same. Its flags match
        // ThroughYuv420's return trip, so decoded frames and reference frames are converted alike.
        d.scaler = sws_getCachedContext(d.scaler, frame.width, frame.height, AVPixelFormat(d.frame->format),
                                        frame.width, frame.height, AV_PIX_FMT_RGB24,
                                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        // This relies on Rgb8 being three packed bytes, so a row of width pixels is 3 * width
        // bytes with no padding.
        std::uint8_t* target = reinterpret_cast<std::uint8_t*>(frame.pixels.data());
        const int stride = 3 * frame.width;
        sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, frame.height, &target, &stride);
        // Unreferencing releases the frame's buffers before the next receive reuses it.
        av_frame_unref(d.frame);
        out.frames.push_back(std::move(frame));
    }
}

}  // namespace

DecodedAnimation DecodeAnimation(const std::string& path) {
    DecodedAnimation out;
    Decoding d;
    int code = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (code >= 0) code = avformat_find_stream_info(d.format, nullptr);
    if (code < 0) {
        out.error = "opening " + path + ": " + Words(code);
        return out;
    }
    // The container name is recorded only after the file opens, so an open failure leaves it
    // empty.
    out.container = d.format->iformat->name;
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        out.error = "no video stream in " + path;
        return out;
    }
    out.codec = decoder->name;
    d.codec = avcodec_alloc_context3(decoder);
    code = avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar);
    if (code >= 0) code = avcodec_open2(d.codec, decoder, nullptr);
    if (code < 0) {
        out.error = "opening the decoder: " + Words(code);
        return out;
    }
    while ((code = av_read_frame(d.format, d.packet)) >= 0) {
        // Packets of other streams are skipped, and code keeps the nonnegative value read
        // returned.
        if (d.packet->stream_index == stream) code = avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (code < 0) {
            out.error = "decoding: " + Words(code);
            return out;
        }
        if (!Drain(d, out)) return out;
    }
    // Reading normally ends with AVERROR_EOF. Any other negative code is a read error.
    if (code != AVERROR_EOF) {
        out.error = "reading " + path + ": " + Words(code);
        return out;
    }
    // A null packet flushes the decoder, and the last Drain collects the frames it held back. A
    // decoding error there is still recorded in out.error.
    avcodec_send_packet(d.codec, nullptr);
    Drain(d, out);
    return out;
}

std::vector<Rgb8> ThroughYuv420(const std::vector<Rgb8>& pixels, int width, int height) {
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width;
    yuv->height = height;
    std::vector<Rgb8> back(pixels.size());
    // If the YUV buffer cannot be allocated, back keeps its initial values and the size of pixels.
    if (av_frame_get_buffer(yuv, 0) >= 0) {
        SwsContext* there = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                           SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        SwsContext* home =
            sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGB24,
                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(pixels.data());
        std::uint8_t* target = reinterpret_cast<std::uint8_t*>(back.data());
        const int stride = 3 * width;
        sws_scale(there, &source, &stride, 0, height, yuv->data, yuv->linesize);
        sws_scale(home, yuv->data, yuv->linesize, 0, height, &target, &stride);
        sws_freeContext(there);
        sws_freeContext(home);
    }
    av_frame_free(&yuv);
    return back;
}

double MeanAbsoluteDifference(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b) {
    // Mismatched or empty frames count as infinitely different. For example, (10,20,30) against
    // (13,20,27) gives (3+0+3)/3 = 2.
    if (a.size() != b.size() || a.empty()) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
    return sum / (3.0 * double(a.size()));
}

double PeakSignalToNoise(const std::vector<Rgb8>& a, const std::vector<Rgb8>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double dr = a[i].r - b[i].r, dg = a[i].g - b[i].g, db = a[i].b - b[i].b;
        squares += dr * dr + dg * dg + db * db;
    }
    // Equal frames have no noise and score infinity. If every channel is off by one, the mean
    // square is 1 and the result is 10·log10(65025) ≈ 48.13 dB.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (squares / (3.0 * double(a.size()))));
}
